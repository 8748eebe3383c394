-- undo: what a player may take back, one undo at a time: undo.Create, then
-- the entities it removes (AddEntity) and the functions it runs
-- (AddFunction), its player (SetPlayer), undo.Finish. The player's gmod_undo
-- command takes back the last that still has something to do. Lists are
-- kept by the player's UniqueID, as the game keeps them.
local world = ...

undo = {}
package.loaded.undo = undo

local callReported = world.callReported
local current
local lists = {}  -- UniqueID -> {undo, ...}, the last the newest

function undo.Create(text)
  current = {Name = text, NiceText = text, Entities = {}, Functions = {}}
end

function undo.AddEntity(ent)
  if current == nil or not IsValid(ent) then return end
  current.Entities[#current.Entities + 1] = ent
end

function undo.AddFunction(func, ...)
  if current == nil then return end
  if type(func) ~= "function" then world.argumentError(1, "undo.AddFunction", "function", func) end
  current.Functions[#current.Functions + 1] = {func, {n = select("#", ...), ...}}
end

function undo.SetPlayer(ply)
  if current ~= nil then current.Owner = ply end
end

function undo.SetCustomUndoText(text)
  if current ~= nil then current.CustomUndoText = text end
end

function undo.Finish(niceText)
  local u = current
  current = nil
  if u == nil or not IsValid(u.Owner) or not u.Owner:IsPlayer() then return end
  if #u.Entities == 0 and #u.Functions == 0 then return end
  u.NiceText = niceText or u.Name
  if hook.Run("CanCreateUndo", u.Owner, u) == false then return end
  local id = u.Owner:UniqueID()
  lists[id] = lists[id] or {}
  table.insert(lists[id], u)
end

function undo.GetTable()
  return lists
end

function undo.ReplaceEntity(from, to)
  local replaced = false
  for _, list in pairs(lists) do
    for _, u in ipairs(list) do
      for i, ent in ipairs(u.Entities) do
        if ent == from then
          u.Entities[i] = to
          replaced = true
        end
      end
    end
  end
  return replaced
end

-- There is no client to show the list to.
function undo.MakeUIDirty() end

-- Runs its functions (one that returns false does nothing) and removes its
-- entities; how many of them acted.
function undo.Do_Undo(u)
  if u == nil then return 0 end
  hook.Run("PreUndo", u)
  local count = 0
  for _, entry in ipairs(u.Functions) do
    local ok, result = callReported(entry[1], u, unpack(entry[2], 1, entry[2].n))
    if ok and result ~= false then count = count + 1 end
  end
  for _, ent in ipairs(u.Entities) do
    if IsValid(ent) then
      ent:Remove()
      count = count + 1
    end
  end
  hook.Run("PostUndo", u, count)
  return count
end

-- Takes the player's newest undos off the list until one does something.
local function undoLast(ply)
  if not IsValid(ply) then return end
  local list = lists[ply:UniqueID()]
  while list ~= nil and #list > 0 do
    local u = table.remove(list)
    if hook.Run("CanUndo", ply, u) ~= false and undo.Do_Undo(u) > 0 then return end
  end
end

local function undoNumber(ply, _, args)
  if not IsValid(ply) then return end
  local list = lists[ply:UniqueID()]
  local index = tonumber(args[1])
  if list == nil or index == nil or list[index] == nil then return end
  local u = table.remove(list, index)
  if hook.Run("CanUndo", ply, u) ~= false then undo.Do_Undo(u) end
end

concommand.Add("gmod_undo", undoLast)
concommand.Add("undo", undoLast)
concommand.Add("gmod_undonum", undoNumber)
