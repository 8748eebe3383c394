-- properties: the context menu's entries for entities. On a server an entry
-- is its table (properties.List by name) and its Receive, called when a
-- client chooses it: the "properties" message names it and carries the
-- entry's own data. The menu itself (GetHovered, OnScreenClick) is a
-- client's alone.
local world = ...

local needString = world.needString

-- Farther from a player's eyes than this, an entity is not a target.
local kReach = 1024

properties = {List = {}}

function properties.Add(name, entry)
  name = needString(name, 1, "properties.Add")
  if type(entry) ~= "table" then world.argumentError(2, "properties.Add", "table", entry) end
  entry.InternalName = name
  entry.Order = entry.Order or 0
  entry.MenuLabel = entry.MenuLabel or name
  properties.List[name] = entry
end

function properties.CanBeTargeted(ent, ply)
  if not IsValid(ent) or ent:IsPlayer() then return false end
  if not IsValid(ply) or not ply:IsPlayer() then
    world.argumentError(2, "properties.CanBeTargeted", "Player", ply)
  end
  return ply:EyePos():Distance(ent:GetPos()) <= kReach
end

if world.server then
  util.AddNetworkString("properties")
  net.Receive("properties", function(length, ply)
    local entry = properties.List[net.ReadString()]
    if entry == nil or not isfunction(entry.Receive) then return end
    entry:Receive(length, ply)
  end)
end
