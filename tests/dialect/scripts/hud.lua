-- A panel of the kind the game's client scripts draw: a module whose
-- functions are written in both spellings.
local PANEL = {}
PANEL.__index = PANEL

/* The rows a panel shows: name, health, and whether the player is alive.
   Dead players and spectators are left out. */
function PANEL:Rows(players)
  local rows = {}
  for _, ply in ipairs(players) do
    if !ply.alive || ply.team == "spectator" then continue end // not shown
    rows[#rows + 1] = ply.name .. " " .. ply.health
  end
  return rows
end

function PANEL:Color(health)
  if health != nil && health < 25 then return "red" end
  return health and health >= 75 && "green" || "yellow"
end

-- The game's scripts raise errors with the line they are on.
function PANEL:Fail()
  error("panel failed") -- line 24
end

return PANEL
