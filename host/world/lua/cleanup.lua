-- cleanup: what each player made, by kind ("props", "constraints", ...),
-- for the player to clean up (gmod_cleanup) or an admin for everyone
-- (gmod_admin_cleanup). Lists are kept by the player's UniqueID, as the
-- game keeps them; an entity removed otherwise drops out of its list.
local world = ...

cleanup = {}
package.loaded.cleanup = cleanup

local kinds = {}  -- the registered kinds, in order
local lists = {}  -- UniqueID -> kind -> {entity, ...}

function cleanup.Register(kind)
  kind = world.needString(kind, 1, "cleanup.Register")
  for _, known in ipairs(kinds) do
    if known == kind then return end
  end
  kinds[#kinds + 1] = kind
end

function cleanup.GetList()
  return kinds
end

function cleanup.GetTable()
  return lists
end

function cleanup.Add(ply, kind, ent)
  if not IsValid(ply) or not ply:IsPlayer() or not IsValid(ent) then return end
  local id = ply:UniqueID()
  lists[id] = lists[id] or {}
  local list = lists[id][kind] or {}
  lists[id][kind] = list
  list[#list + 1] = ent
end

function cleanup.ReplaceEntity(from, to)
  local replaced = false
  for _, kindsOf in pairs(lists) do
    for _, list in pairs(kindsOf) do
      for i, ent in ipairs(list) do
        if ent == from then
          list[i] = to
          replaced = true
        end
      end
    end
  end
  return replaced
end

-- Removes the entities of the lists (of one kind, or all) of one owner.
local function clean(kindsOf, kind)
  local removed = 0
  for name, list in pairs(kindsOf) do
    if kind == nil or name == kind then
      for _, ent in ipairs(list) do
        if IsValid(ent) then
          ent:Remove()
          removed = removed + 1
        end
      end
      kindsOf[name] = nil
    end
  end
  return removed
end

function cleanup.CC_Cleanup(ply, _, args)
  if not IsValid(ply) then return end
  local kindsOf = lists[ply:UniqueID()]
  if kindsOf ~= nil then clean(kindsOf, args and args[1]) end
end

-- From the server's console (no player) or an admin.
function cleanup.CC_AdminCleanup(ply, _, args)
  if IsValid(ply) and not ply:IsAdmin() then return end
  for _, kindsOf in pairs(lists) do clean(kindsOf, args and args[1]) end
end

concommand.Add("gmod_cleanup", cleanup.CC_Cleanup)
concommand.Add("gmod_admin_cleanup", cleanup.CC_AdminCleanup)
