-- team: the teams a gamemode sets up, their players (by each player's
-- Team()) and their scores. The three every server has are set up from the
-- start.
local world = ...

team = {}

TEAM_CONNECTING = 0
TEAM_UNASSIGNED = 1001
TEAM_SPECTATOR = 1002

-- By index: {Name, Color, Joinable, Score, Class, SpawnPoints}, as
-- team.GetAllTeams gives them.
local teams = {}
local scores = {}

function team.SetUp(index, name, color, joinable)
  teams[index] = {Name = name, Color = color, Joinable = joinable == nil or joinable, Score = 0}
end

team.SetUp(TEAM_CONNECTING, "Joining/Connecting", Color(200, 200, 200), false)
team.SetUp(TEAM_UNASSIGNED, "Unassigned", Color(200, 200, 200), false)
team.SetUp(TEAM_SPECTATOR, "Spectator", Color(200, 200, 200), true)

function team.GetAllTeams()
  for index, info in pairs(teams) do
    info.Score = scores[index] or 0
  end
  return teams
end

function team.Valid(index)
  return teams[index] ~= nil
end

function team.Joinable(index)
  local info = teams[index]
  return info ~= nil and info.Joinable
end

function team.GetName(index)
  local info = teams[index]
  return info and info.Name or ""
end

local white = Color(255, 255, 255)
function team.GetColor(index)
  local info = teams[index]
  return info and info.Color or white
end

function team.SetColor(index, color)
  local info = teams[index]
  if info then
    info.Color = color
  end
end

function team.GetPlayers(index)
  local found = {}
  for _, ply in ipairs(player.GetAll()) do
    if ply:Team() == index then
      found[#found + 1] = ply
    end
  end
  return found
end

function team.NumPlayers(index)
  return #team.GetPlayers(index)
end

function team.GetScore(index)
  return scores[index] or 0
end

function team.SetScore(index, score)
  scores[index] = world.needNumber(score, 2, "team.SetScore")
end

function team.AddScore(index, amount)
  team.SetScore(index, team.GetScore(index) + world.needNumber(amount, 2, "team.AddScore"))
end

local function total(index, method)
  local sum = 0
  for _, ply in ipairs(team.GetPlayers(index)) do
    sum = sum + ply[method](ply)
  end
  return sum
end

function team.TotalFrags(index)
  return total(index, "Frags")
end

function team.TotalDeaths(index)
  return total(index, "Deaths")
end

-- The joinable team with the fewest players (the lowest index among equals);
-- TEAM_UNASSIGNED when there is none.
function team.BestAutoJoinTeam()
  local best, fewest = TEAM_UNASSIGNED, math.huge
  local indices = {}
  for index, info in pairs(teams) do
    if info.Joinable and index ~= TEAM_CONNECTING and index ~= TEAM_UNASSIGNED
        and index ~= TEAM_SPECTATOR then
      indices[#indices + 1] = index
    end
  end
  table.sort(indices)
  for _, index in ipairs(indices) do
    local count = team.NumPlayers(index)
    if count < fewest then
      best, fewest = index, count
    end
  end
  return best
end

function team.SetClass(index, class)
  local info = teams[index]
  if info then
    info.Class = class
  end
end

function team.GetClass(index)
  local info = teams[index]
  return info and info.Class
end

function team.SetSpawnPoint(index, classes)
  local info = teams[index]
  if info then
    info.SpawnPoints = classes
  end
end

function team.GetSpawnPoint(index)
  local info = teams[index]
  return info and info.SpawnPoints
end

-- The entities of the team's spawn point classes (none without a map).
function team.GetSpawnPoints(index)
  local found = {}
  for _, class in ipairs(team.GetSpawnPoint(index) or {}) do
    for _, ent in ipairs(ents.FindByClass(class)) do
      found[#found + 1] = ent
    end
  end
  return found
end
