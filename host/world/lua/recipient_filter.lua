-- RecipientFilter(): a set of players to send to (CRecipientFilter,
-- TYPE_RECIPIENTFILTER), kept in the order they were added. With no map,
-- the sound and sight sets around a position (PAS, PVS) hold every player.
-- A player that has left is no longer in any filter.
local world = ...

local methodArgumentError = world.methodArgumentError

local newFilter = world.typedValueMaker("CRecipientFilter", TYPE_RECIPIENTFILTER)
local meta = FindMetaTable("CRecipientFilter")
meta.__index = meta

-- By filter: the list of its players.
local members = setmetatable({}, {__mode = "k"})

local function isPlayer(v)
  return TypeID(v) == TYPE_ENTITY and IsValid(v) and v:IsPlayer() and not v:IsMarkedForDeletion()
end

local function listOf(filter, method)
  local list = members[filter]
  if list == nil then
    methodArgumentError(1, method, "CRecipientFilter", filter)
  end
  -- Players that left (or are leaving) are dropped as the filter is used.
  local kept = {}
  for _, ply in ipairs(list) do
    if IsValid(ply) and not ply:IsMarkedForDeletion() then
      kept[#kept + 1] = ply
    end
  end
  members[filter] = kept
  return kept
end

local function needPlayer(v, method)
  if not isPlayer(v) then
    methodArgumentError(2, method, "Player", v)
  end
  return v
end

local function add(list, ply)
  for _, member in ipairs(list) do
    if member == ply then
      return
    end
  end
  list[#list + 1] = ply
end

-- Keeps the players for which keep(ply) holds.
local function keepOnly(filter, method, keep)
  local kept = {}
  for _, ply in ipairs(listOf(filter, method)) do
    if keep(ply) then
      kept[#kept + 1] = ply
    end
  end
  members[filter] = kept
end

-- The players of a list or of another filter.
local function playersOf(v, method)
  if TypeID(v) == TYPE_RECIPIENTFILTER and members[v] ~= nil then
    return listOf(v, method)
  elseif type(v) ~= "table" then
    methodArgumentError(2, method, "table", v)
  end
  local found = {}
  for _, ply in ipairs(v) do
    found[#found + 1] = needPlayer(ply, method)
  end
  return found
end

local function needNumber(v, method)
  local n = tonumber(v)
  if n == nil then
    methodArgumentError(2, method, "number", v)
  end
  return n
end

local function needVector(v, method)
  if not isvector(v) then
    methodArgumentError(2, method, "Vector", v)
  end
end

function RecipientFilter()
  local filter = newFilter()
  members[filter] = {}
  return filter
end

function meta:__tostring()
  return "CRecipientFilter"
end

function meta:AddAllPlayers()
  local list = listOf(self, "AddAllPlayers")
  for _, ply in ipairs(player.GetAll()) do
    add(list, ply)
  end
end

function meta:AddPlayer(ply)
  add(listOf(self, "AddPlayer"), needPlayer(ply, "AddPlayer"))
end

function meta:AddPlayers(players)
  local list = listOf(self, "AddPlayers")
  for _, ply in ipairs(playersOf(players, "AddPlayers")) do
    add(list, ply)
  end
end

function meta:AddPAS(pos)
  needVector(pos, "AddPAS")
  self:AddAllPlayers()
end

function meta:AddPVS(pos)
  needVector(pos, "AddPVS")
  self:AddAllPlayers()
end

function meta:AddRecipientsByTeam(index)
  local list = listOf(self, "AddRecipientsByTeam")
  index = needNumber(index, "AddRecipientsByTeam")
  for _, ply in ipairs(player.GetAll()) do
    if ply:Team() == index then
      add(list, ply)
    end
  end
end

function meta:RemoveAllPlayers()
  listOf(self, "RemoveAllPlayers")
  members[self] = {}
end

function meta:RemovePlayer(ply)
  needPlayer(ply, "RemovePlayer")
  keepOnly(self, "RemovePlayer", function(member) return member ~= ply end)
end

function meta:RemovePlayers(players)
  local removed = {}
  for _, ply in ipairs(playersOf(players, "RemovePlayers")) do
    removed[ply] = true
  end
  keepOnly(self, "RemovePlayers", function(member) return not removed[member] end)
end

function meta:RemovePAS(pos)
  needVector(pos, "RemovePAS")
  self:RemoveAllPlayers()
end

function meta:RemovePVS(pos)
  needVector(pos, "RemovePVS")
  self:RemoveAllPlayers()
end

function meta:RemoveRecipientsByTeam(index)
  index = needNumber(index, "RemoveRecipientsByTeam")
  keepOnly(self, "RemoveRecipientsByTeam", function(ply) return ply:Team() ~= index end)
end

function meta:RemoveRecipientsNotOnTeam(index)
  index = needNumber(index, "RemoveRecipientsNotOnTeam")
  keepOnly(self, "RemoveRecipientsNotOnTeam", function(ply) return ply:Team() == index end)
end

-- Keeps the players that are in the other filter too.
function meta:RemoveMismatchedPlayers(other)
  local kept = {}
  for _, ply in ipairs(playersOf(other, "RemoveMismatchedPlayers")) do
    kept[ply] = true
  end
  keepOnly(self, "RemoveMismatchedPlayers", function(ply) return kept[ply] end)
end

function meta:GetCount()
  return #listOf(self, "GetCount")
end

function meta:GetPlayers()
  local copy = {}
  for i, ply in ipairs(listOf(self, "GetPlayers")) do
    copy[i] = ply
  end
  return copy
end
