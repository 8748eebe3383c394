-- duplicator: entities and the constraints between them copied as plain
-- tables (duplicator.Copy: {Entities = {index = data}, Constraints = {...},
-- Mins, Maxs}) and made again from those (duplicator.Paste). A class may
-- register the function that makes its entities from their data
-- (RegisterEntityClass, with the data's keys it takes); any other allowed
-- class is made generically (ents.Create, its model, place and physics).
-- Entity and bone modifiers are data kept on an entity (EntityMods,
-- BoneMods) and applied by their registered function after a paste.
local world = ...

duplicator = {}
package.loaded.duplicator = duplicator

local callReported = world.callReported

duplicator.EntityClasses = {}
duplicator.EntityModifiers = {}
duplicator.BoneModifiers = {}
duplicator.ConstraintType = {}

-- The classes Allow (or Disallow) named; props are allowed from the start.
local allowed = {prop_physics = true, prop_physics_multiplayer = true, prop_ragdoll = true,
  prop_effect = true}

function duplicator.Allow(class)
  allowed[world.needString(class, 1, "duplicator.Allow")] = true
end

function duplicator.Disallow(class)
  allowed[world.needString(class, 1, "duplicator.Disallow")] = false
end

-- Allowed: named so, or with a function of its own, or a scripted class
-- that does not refuse (DisableDuplicator).
function duplicator.IsAllowed(class)
  if type(class) ~= "string" then return false end
  if allowed[class] ~= nil then return allowed[class] end
  if duplicator.EntityClasses[class] ~= nil then return true end
  local stored = scripted_ents.GetStored(class)
  if stored ~= nil then return not stored.t.DisableDuplicator end
  return false
end

function duplicator.RegisterEntityClass(class, func, ...)
  duplicator.EntityClasses[world.needString(class, 1, "duplicator.RegisterEntityClass")] =
    {Func = func, Args = {...}}
end

function duplicator.FindEntityClass(class)
  if class == nil then return nil end
  return duplicator.EntityClasses[class]
end

function duplicator.RegisterEntityModifier(name, func)
  duplicator.EntityModifiers[world.needString(name, 1, "duplicator.RegisterEntityModifier")] = func
end

function duplicator.RegisterBoneModifier(name, func)
  duplicator.BoneModifiers[world.needString(name, 1, "duplicator.RegisterBoneModifier")] = func
end

function duplicator.RegisterConstraint(name, func, ...)
  duplicator.ConstraintType[world.needString(name, 1, "duplicator.RegisterConstraint")] =
    {Func = func, Args = {...}}
end

-- The data is merged into what the entity keeps under the name.
function duplicator.StoreEntityModifier(ent, name, data)
  if not IsValid(ent) then return end
  local mods = ent.EntityMods or {}
  ent.EntityMods = mods
  local kept = mods[name] or {}
  table.Merge(kept, table.Copy(data))
  mods[name] = kept
end

function duplicator.ClearEntityModifier(ent, name)
  if not IsValid(ent) or ent.EntityMods == nil then return end
  ent.EntityMods[name] = nil
end

function duplicator.StoreBoneModifier(ent, bone, name, data)
  if not IsValid(ent) then return end
  local mods = ent.BoneMods or {}
  ent.BoneMods = mods
  mods[bone] = mods[bone] or {}
  mods[bone][name] = table.Copy(data)
end

function duplicator.ApplyEntityModifiers(ply, ent)
  local mods = ent.EntityMods
  if type(mods) ~= "table" then return end
  for name, func in pairs(duplicator.EntityModifiers) do
    if mods[name] ~= nil then callReported(func, ply, ent, mods[name]) end
  end
end

function duplicator.ApplyBoneModifiers(ply, ent)
  local mods = ent.BoneMods
  if type(mods) ~= "table" then return end
  for name, func in pairs(duplicator.BoneModifiers) do
    for bone, kept in pairs(mods) do
      if kept[name] ~= nil then
        callReported(func, ply, ent, bone, ent:GetPhysicsObjectNum(bone), kept[name])
      end
    end
  end
end

---------------------------------------------------------------------------
-- Copying.

function duplicator.CopyEntTable(ent)
  if type(ent.PreEntityCopy) == "function" then ent:PreEntityCopy() end
  local data = table.Copy(ent:GetTable())
  if type(ent.PostEntityCopy) == "function" then ent:PostEntityCopy() end
  data.Pos, data.Angle = ent:GetPos(), ent:GetAngles()
  data.Class, data.Model, data.Skin = ent:GetClass(), ent:GetModel(), ent:GetSkin()
  data.Mins, data.Maxs = ent:OBBMins(), ent:OBBMaxs()
  data.ColGroup, data.Name = ent:GetCollisionGroup(), ent:GetName()
  if ent:GetModelScale() ~= 1 then data.ModelScale = ent:GetModelScale() end
  local phys = ent:GetPhysicsObject()
  if IsValid(phys) then
    data.PhysicsObjects = {[0] = {Pos = phys:GetPos(), Angle = phys:GetAngles(),
      Frozen = not phys:IsMotionEnabled()}}
  end
  if type(ent.GetNetworkVars) == "function" then data.DT = ent:GetNetworkVars() end
  return data
end

-- Adds ent, and everything joined to it, to the lists: entities by index,
-- constraints by constraint entity.
function duplicator.GetAllConstrainedEntitiesAndConstraints(ent, entities, constraints)
  if not IsValid(ent) or entities[ent:EntIndex()] ~= nil then return entities, constraints end
  entities[ent:EntIndex()] = ent
  for _, described in ipairs(constraint.GetTable(ent)) do
    local con = described.Constraint
    if constraints[con] == nil then
      constraints[con] = described
      for _, joined in pairs(described.Entity) do
        if not joined.World then
          duplicator.GetAllConstrainedEntitiesAndConstraints(joined.Entity, entities, constraints)
        end
      end
    end
  end
  return entities, constraints
end

-- The box around the copied entities, their positions and their bounds.
function duplicator.WorkoutSize(entities)
  local mins, maxs
  for _, data in pairs(entities) do
    local pos = data.Pos or Vector()
    local low = pos + (data.Mins or Vector())
    local high = pos + (data.Maxs or Vector())
    if mins == nil then
      mins, maxs = Vector(low.x, low.y, low.z), Vector(high.x, high.y, high.z)
    else
      mins = Vector(math.min(mins.x, low.x), math.min(mins.y, low.y), math.min(mins.z, low.z))
      maxs = Vector(math.max(maxs.x, high.x), math.max(maxs.y, high.y), math.max(maxs.z, high.z))
    end
  end
  return mins or Vector(), maxs or Vector()
end

-- A constraint's copy: its settings, with the entities it joins by index.
local function copyConstraint(described)
  local copy = table.Copy(described)
  copy.Constraint = nil
  for i = 1, 6 do copy["Ent" .. i] = nil end
  copy.Ent = nil
  for _, joined in pairs(copy.Entity) do joined.Entity = nil end
  return copy
end

function duplicator.Copy(ent, addTo)
  local result = addTo or {}
  result.Entities, result.Constraints = result.Entities or {}, result.Constraints or {}
  local entities, constraints = duplicator.GetAllConstrainedEntitiesAndConstraints(ent, {}, {})
  for index, e in pairs(entities) do result.Entities[index] = duplicator.CopyEntTable(e) end
  for con, described in pairs(constraints) do result.Constraints[con:EntIndex()] = copyConstraint(described) end
  result.Mins, result.Maxs = duplicator.WorkoutSize(result.Entities)
  return result
end

function duplicator.CopyEnts(list)
  local result = {Entities = {}, Constraints = {}}
  for _, ent in pairs(list) do duplicator.Copy(ent, result) end
  return result
end

---------------------------------------------------------------------------
-- Pasting: relative to the place SetLocalPos and SetLocalAng give, if any.

local localPos, localAng

function duplicator.SetLocalPos(pos) localPos = pos end
function duplicator.SetLocalAng(ang) localAng = ang end

local sin, cos, rad, deg, atan2, sqrt = math.sin, math.cos, math.rad, math.deg, math.atan2, math.sqrt

-- An angle's rotation: its forward, left and up vectors as columns.
local function matrixOf(a)
  local sp, cp = sin(rad(a.p)), cos(rad(a.p))
  local sy, cy = sin(rad(a.y)), cos(rad(a.y))
  local sr, cr = sin(rad(a.r)), cos(rad(a.r))
  return {cp * cy, sp * sr * cy - cr * sy, sp * cr * cy + sr * sy,
    cp * sy, sp * sr * sy + cr * cy, sp * cr * sy - sr * cy,
    -sp, sr * cp, cr * cp}
end

local function rotate(m, v)
  return Vector(m[1] * v.x + m[2] * v.y + m[3] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
    m[7] * v.x + m[8] * v.y + m[9] * v.z)
end

local function anglesOf(m)
  local flat = sqrt(m[1] * m[1] + m[4] * m[4])
  if flat > 0.001 then
    return Angle(deg(atan2(-m[7], flat)), deg(atan2(m[4], m[1])), deg(atan2(m[8], m[9])))
  end
  return Angle(deg(atan2(-m[7], flat)), deg(atan2(-m[2], m[5])), 0)
end

local function multiply(a, b)
  local m = {}
  for row = 0, 2 do
    for column = 1, 3 do
      m[row * 3 + column] = a[row * 3 + 1] * b[column] + a[row * 3 + 2] * b[3 + column]
        + a[row * 3 + 3] * b[6 + column]
    end
  end
  return m
end

-- Where a copied place goes, relative to the paste's place.
local function placed(pos, ang)
  if localPos == nil and localAng == nil then return pos, ang end
  local origin, turn = localPos or Vector(), matrixOf(localAng or Angle())
  local moved = rotate(turn, pos or Vector())
  return Vector(origin.x + moved.x, origin.y + moved.y, origin.z + moved.z),
    anglesOf(multiply(turn, matrixOf(ang or Angle())))
end

function duplicator.DoGeneric(ent, data)
  if data == nil then return end
  if data.Model then ent:SetModel(data.Model) end
  if data.Angle then ent:SetAngles(data.Angle) end
  if data.Pos then ent:SetPos(data.Pos) end
  if data.Skin then ent:SetSkin(data.Skin) end
  if data.ColGroup then ent:SetCollisionGroup(data.ColGroup) end
  if data.Name then ent:SetName(data.Name) end
  if data.ModelScale then ent:SetModelScale(data.ModelScale) end
end

function duplicator.DoGenericPhysics(ent, _, data)
  if data == nil or type(data.PhysicsObjects) ~= "table" then return end
  for bone, kept in pairs(data.PhysicsObjects) do
    local phys = ent:GetPhysicsObjectNum(bone)
    if IsValid(phys) then
      if kept.Pos then phys:SetPos(kept.Pos) end
      if kept.Angle then phys:SetAngles(kept.Angle) end
      phys:EnableMotion(not kept.Frozen)
    end
  end
end

-- No model to bend or pose: taken, and nothing changes.
function duplicator.DoFlex() end
function duplicator.DoBoneManipulator() end

function duplicator.GenericDuplicatorFunction(ply, data)
  if not duplicator.IsAllowed(data.Class) then return nil end
  local ent = ents.Create(data.Class)
  if not IsValid(ent) then return nil end
  duplicator.DoGeneric(ent, data)
  ent:Spawn()
  ent:Activate()
  duplicator.DoGenericPhysics(ent, ply, data)
  table.Merge(ent:GetTable(), data)
  return ent
end

function duplicator.CreateEntityFromTable(ply, data)
  local class = duplicator.FindEntityClass(data.Class)
  local ent
  if class == nil then
    ent = duplicator.GenericDuplicatorFunction(ply, data)
  else
    local arguments = {}
    for i, key in ipairs(class.Args) do
      if key == "Data" then arguments[i] = data else arguments[i] = data[key] end
    end
    local ok, made = callReported(class.Func, ply, unpack(arguments, 1, #class.Args))
    if ok then ent = made end
  end
  if not IsValid(ent) then return nil end
  ent.BoneMods = table.Copy(data.BoneMods or {})
  ent.EntityMods = table.Copy(data.EntityMods or {})
  ent.PhysicsObjects = table.Copy(data.PhysicsObjects or {})
  if data.DT ~= nil and type(ent.RestoreNetworkVars) == "function" then ent:RestoreNetworkVars(data.DT) end
  return ent
end

-- The constraint's function with its arguments by name, the entities it
-- joined the ones pasted.
function duplicator.CreateConstraintFromTable(con, created)
  local factory = duplicator.ConstraintType[con.Type]
  if factory == nil then return nil end
  local arguments = {}
  for i, key in ipairs(factory.Args) do
    local value = con[key]
    local field, n = key:match("^(%a-)(%d?)$")
    local joined = field ~= nil and con.Entity and con.Entity[tonumber(n) or 1]
    if joined ~= nil then
      if field == "Ent" then
        value = joined.World and game.GetWorld() or created[joined.Index]
      elseif field == "Bone" then
        value = joined.Bone
      elseif field == "LPos" or field == "WPos" or field == "Length" then
        value = joined[field] or value
      end
    end
    arguments[i] = value
  end
  local ok, made = callReported(factory.Func, unpack(arguments, 1, #factory.Args))
  if ok and made then return made end
  return nil
end

local function sortedKeys(t)
  local keys = {}
  for key in pairs(t) do keys[#keys + 1] = key end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  return keys
end

function duplicator.Paste(ply, entityList, constraintList)
  local created, createdConstraints = {}, {}
  for _, key in ipairs(sortedKeys(entityList or {})) do
    local data = table.Copy(entityList[key])
    data.Pos, data.Angle = placed(data.Pos, data.Angle)
    for _, kept in pairs(type(data.PhysicsObjects) == "table" and data.PhysicsObjects or {}) do
      kept.Pos, kept.Angle = placed(kept.Pos, kept.Angle)
    end
    local ent = duplicator.CreateEntityFromTable(ply, data)
    if ent ~= nil then created[key] = ent end
  end
  for _, key in ipairs(sortedKeys(created)) do
    local ent = created[key]
    duplicator.ApplyEntityModifiers(ply, ent)
    duplicator.ApplyBoneModifiers(ply, ent)
    if type(ent.PostEntityPaste) == "function" then callReported(ent.PostEntityPaste, ent, ply, ent, created) end
  end
  for _, key in ipairs(sortedKeys(constraintList or {})) do
    local con = duplicator.CreateConstraintFromTable(constraintList[key], created, ply)
    if con ~= nil then createdConstraints[#createdConstraints + 1] = con end
  end
  return created, createdConstraints
end

-- The map made nothing but the world here.
function duplicator.RemoveMapCreatedEntities()
  for _, ent in ipairs(ents.GetAll()) do
    if IsValid(ent) and not ent:IsPlayer() and ent:CreatedByMap() then ent:Remove() end
  end
end

-- No Workshop content: a copy needs no addon.
function duplicator.FigureOutRequiredAddons(copy)
  copy.RequiredAddons = {}
end
