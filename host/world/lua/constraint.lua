-- constraint: joints between entities. Each is an entity of the engine's
-- class for it (phys_constraint for a weld, phys_lengthconstraint for a
-- rope, ...) holding its settings in its table (Type, Ent1, Ent2, Bone1,
-- ...), recorded in the Constraints list of the entities it joins and
-- removed with either of them. Nothing is simulated: a constraint holds
-- nothing in place. Each kind is also registered with the duplicator, by
-- the names of its arguments.
local world = ...

constraint = {}
package.loaded.constraint = constraint

local function isWorld(ent)
  return ent ~= nil and TypeID(ent) == TYPE_ENTITY and ent:IsWorld()
end

-- An entity there is, or the world.
local function usable(ent)
  return isWorld(ent) or IsValid(ent)
end

function constraint.CanConstrain(ent, bone)
  if not usable(ent) then return false end
  if isWorld(ent) then return true end
  return IsValid(ent:GetPhysicsObjectNum(bone or 0))
end

-- The constraints still there of an entity's list.
local function listOf(ent)
  if not IsValid(ent) then return {} end
  local list = ent.Constraints
  if type(list) ~= "table" then list = {} end
  local kept = {}
  for _, con in pairs(list) do
    if IsValid(con) and not con:IsMarkedForDeletion() then kept[#kept + 1] = con end
  end
  ent.Constraints = kept
  return kept
end

local function record(ent, con, removeWith)
  if not IsValid(ent) then return end
  local list = listOf(ent)
  list[#list + 1] = con
  if removeWith then ent:DeleteOnRemove(con) end
end

function constraint.AddConstraintTable(ent1, con, ent2, ent3, ent4)
  if not IsValid(con) then return end
  for _, ent in ipairs({ent1, ent2 or NULL, ent3 or NULL, ent4 or NULL}) do record(ent, con, true) end
end

function constraint.AddConstraintTableNoDelete(ent1, con, ent2, ent3, ent4)
  if not IsValid(con) then return end
  for _, ent in ipairs({ent1, ent2 or NULL, ent3 or NULL, ent4 or NULL}) do record(ent, con, false) end
end

-- A constraint entity of class with its settings, joining the entities the
-- settings name (Ent1 to Ent4).
local function make(class, settings)
  local con = ents.Create(class)
  local t = con:GetTable()
  for key, value in pairs(settings) do t[key] = value end
  con:Spawn()
  con:Activate()
  constraint.AddConstraintTable(settings.Ent1 or settings.Ent, con, settings.Ent2, settings.Ent3,
    settings.Ent4)
  return con
end

-- The rope a rope-like constraint shows, unless it is drawn with no width.
function constraint.CreateKeyframeRope(pos, width, material, con, ent1, lpos1, bone1, ent2, lpos2, bone2, kv)
  if width ~= nil and tonumber(width) == 0 then return nil end
  local rope = ents.Create("keyframe_rope")
  rope:SetPos(pos or Vector())
  local t = rope:GetTable()
  t.Width, t.Material, t.Ent1, t.Ent2 = width, material, ent1, ent2
  t.LPos1, t.LPos2, t.Bone1, t.Bone2, t.KeyValues = lpos1, lpos2, bone1, bone2, kv
  rope:Spawn()
  if IsValid(con) then con:DeleteOnRemove(rope) end
  for _, ent in ipairs({ent1, ent2}) do
    if IsValid(ent) then ent:DeleteOnRemove(rope) end
  end
  return rope
end

-- Whether the entities the settings join can be: each has a physics
-- object (or is the world), and no two of them are the same one's.
local function joinable(settings, arguments)
  local joined = {}
  for _, argument in ipairs(arguments) do
    local suffix = argument:match("^Ent(%d?)$")
    if suffix ~= nil then
      local ent, bone = settings[argument], settings["Bone" .. suffix] or 0
      if not constraint.CanConstrain(ent, bone) then return false end
      for _, other in ipairs(joined) do
        if other[1] == ent and other[2] == bone then return false end
      end
      joined[#joined + 1] = {ent, bone}
    end
  end
  return true
end

local function ropeOf(con, settings)
  local pos = IsValid(settings.Ent1) and settings.Ent1:GetPos() or Vector()
  return constraint.CreateKeyframeRope(pos, settings.width, settings.material, con, settings.Ent1,
    settings.LPos1, settings.Bone1, settings.Ent2, settings.LPos2, settings.Bone2)
end

-- Each kind: its function's arguments by name, its entity's class, and
-- what it makes besides the constraint (a rope, a controller, a slider).
-- Arguments the same for all: Ent1 Ent2 Bone1 Bone2.
local function define(name, class, arguments, extras)
  local count = #arguments
  constraint[name] = function(...)
    local settings = {Type = name}
    for i = 1, count do settings[arguments[i]] = (select(i, ...)) end
    if not joinable(settings, arguments) then return false end
    local con = make(class, settings)
    if extras == nil then return con end
    return con, extras(con, settings)
  end
  duplicator.RegisterConstraint(name, constraint[name], unpack(arguments))
end

local withRope = ropeOf
local function withController(con, settings)
  local controller = ents.Create("gmod_winch_controller")
  local t = controller:GetTable()
  t.constraint, t.Ent1, t.Ent2 = con, settings.Ent1, settings.Ent2
  controller:Spawn()
  con:DeleteOnRemove(controller)
  return controller
end
local function ropeAndController(con, settings)
  return ropeOf(con, settings), withController(con, settings)
end
local function ropeControllerAndSlider(con, settings)
  local rope, controller = ropeOf(con, settings), withController(con, settings)
  local slider = ents.Create("phys_slideconstraint")
  slider:Spawn()
  con:DeleteOnRemove(slider)
  return rope, controller, slider
end
local function withAxis(con, settings)
  local axis = ents.Create("phys_hinge")
  local t = axis:GetTable()
  t.Type, t.Ent1, t.Ent2, t.Bone1, t.Bone2 = "Axis", settings.Ent1, settings.Ent2, settings.Bone1, settings.Bone2
  axis:Spawn()
  con:DeleteOnRemove(axis)
  return axis
end

define("Weld", "phys_constraint",
  {"Ent1", "Ent2", "Bone1", "Bone2", "forcelimit", "nocollide", "deleteonbreak"})
define("Rope", "phys_lengthconstraint",
  {"Ent1", "Ent2", "Bone1", "Bone2", "LPos1", "LPos2", "length", "addlength", "forcelimit",
    "width", "material", "rigid", "color"}, withRope)
define("Elastic", "phys_spring",
  {"Ent1", "Ent2", "Bone1", "Bone2", "LPos1", "LPos2", "constant", "damping", "rdamping",
    "material", "width", "stretchonly", "color"}, withRope)
define("Axis", "phys_hinge",
  {"Ent1", "Ent2", "Bone1", "Bone2", "LPos1", "LPos2", "forcelimit", "torquelimit", "friction",
    "nocollide", "LocalAxis", "DontAddTable"})
define("AdvBallsocket", "phys_ragdollconstraint",
  {"Ent1", "Ent2", "Bone1", "Bone2", "LPos1", "LPos2", "forcelimit", "torquelimit", "xmin",
    "ymin", "zmin", "xmax", "ymax", "zmax", "xfric", "yfric", "zfric", "onlyrotation", "nocollide"})
define("Ballsocket", "phys_ballsocket",
  {"Ent1", "Ent2", "Bone1", "Bone2", "LPos", "forcelimit", "torquelimit", "nocollide"})
define("NoCollide", "logic_collision_pair", {"Ent1", "Ent2", "Bone1", "Bone2", "disableOnRemove"})
define("Keepupright", "phys_keepupright", {"Ent", "Ang", "Bone", "angularlimit"})
define("Slider", "phys_slideconstraint",
  {"Ent1", "Ent2", "Bone1", "Bone2", "LPos1", "LPos2", "width", "material", "color"}, withRope)
define("Winch", "phys_spring",
  {"pl", "Ent1", "Ent2", "Bone1", "Bone2", "LPos1", "LPos2", "width", "fwd_bind", "bwd_bind",
    "fwd_speed", "bwd_speed", "material", "toggle", "color"}, ropeAndController)
define("Hydraulic", "phys_spring",
  {"pl", "Ent1", "Ent2", "Bone1", "Bone2", "LPos1", "LPos2", "Length1", "Length2", "width", "key",
    "fixed", "speed", "material", "toggle", "color"}, ropeControllerAndSlider)
define("Muscle", "phys_spring",
  {"pl", "Ent1", "Ent2", "Bone1", "Bone2", "LPos1", "LPos2", "Length1", "Length2", "width", "key",
    "fixed", "period", "amplitude", "starton", "material", "color"}, ropeControllerAndSlider)
define("Motor", "phys_torque",
  {"Ent1", "Ent2", "Bone1", "Bone2", "LPos1", "LPos2", "friction", "torque", "forcetime",
    "nocollide", "toggle", "pl", "forcelimit", "numpadkey_fwd", "numpadkey_bwd", "direction",
    "LocalAxis"}, withAxis)
define("Pulley", "phys_pulleyconstraint",
  {"Ent1", "Ent4", "Bone1", "Bone4", "LPos1", "LPos4", "WPos2", "WPos3", "forcelimit", "rigid",
    "width", "material", "color"})

-- A point in the world to tie things to: an entity with a physics object
-- of its own that does not move.
function constraint.CreateStaticAnchorPoint(pos)
  local anchor = ents.Create("gmod_anchor")
  anchor:SetPos(pos)
  anchor:SetModel("models/props_junk/PopCan01a.mdl")
  anchor:PhysicsInit(SOLID_VPHYSICS)
  anchor:Spawn()
  anchor:Activate()
  local phys = anchor:GetPhysicsObject()
  phys:EnableMotion(false)
  return anchor, phys, 0, Vector(0, 0, 0)
end

---------------------------------------------------------------------------
-- Finding and removing.

-- The settings of a constraint, copied, with Constraint (the entity) and
-- Entity (what it joins: Index, Entity, Bone, LPos, WPos, Length, World).
local function describe(con)
  local t = table.Copy(con:GetTable())
  t.Constraint = con
  t.Entity = {}
  for i = 1, 6 do
    -- One entity alone (Keepupright's) is Ent and Bone.
    local suffix = (i == 1 and t.Ent1 == nil) and "" or tostring(i)
    local ent = t["Ent" .. suffix]
    if ent ~= nil and usable(ent) then
      t.Entity[i] = {Index = ent:EntIndex(), Entity = ent, Bone = t["Bone" .. suffix],
        LPos = t["LPos" .. suffix], WPos = t["WPos" .. suffix], Length = t["Length" .. suffix],
        World = isWorld(ent)}
    end
  end
  return t
end

function constraint.GetTable(ent)
  local list = {}
  for _, con in ipairs(listOf(ent)) do list[#list + 1] = describe(con) end
  return list
end

function constraint.HasConstraints(ent)
  return #listOf(ent) > 0
end

local function same(a, b)
  return (a or 0) == (b or 0)
end

function constraint.Find(ent1, ent2, kind, bone1, bone2)
  for _, con in ipairs(listOf(ent1)) do
    local t = con:GetTable()
    if t.Type == kind and ((t.Ent1 == ent1 and t.Ent2 == ent2 and same(t.Bone1, bone1) and same(t.Bone2, bone2))
        or (t.Ent1 == ent2 and t.Ent2 == ent1 and same(t.Bone1, bone2) and same(t.Bone2, bone1))) then
      return con
    end
  end
end

function constraint.FindConstraints(ent, kind)
  local found = {}
  for _, con in ipairs(listOf(ent)) do
    if con:GetTable().Type == kind then found[#found + 1] = describe(con) end
  end
  return found
end

function constraint.FindConstraint(ent, kind)
  return constraint.FindConstraints(ent, kind)[1]
end

function constraint.FindConstraintEntity(ent, kind)
  for _, con in ipairs(listOf(ent)) do
    if con:GetTable().Type == kind then return con end
  end
  return NULL
end

-- Every entity joined to ent, through any number of constraints: {ent = ent}.
function constraint.GetAllConstrainedEntities(ent, found)
  found = found or {}
  if not IsValid(ent) or found[ent] then return found end
  found[ent] = ent
  for _, con in ipairs(listOf(ent)) do
    local t = con:GetTable()
    for i = 1, 6 do
      local other = t["Ent" .. i]
      if other ~= nil and IsValid(other) then constraint.GetAllConstrainedEntities(other, found) end
    end
  end
  return found
end

-- Removes the entity's constraints (of a kind, or all): whether any was,
-- and how many.
local function removeWhere(ent, kind)
  local count = 0
  for _, con in ipairs(listOf(ent)) do
    if kind == nil or con:GetTable().Type == kind then
      con:Remove()
      count = count + 1
    end
  end
  listOf(ent)
  return count > 0, count
end

function constraint.RemoveConstraints(ent, kind)
  return removeWhere(ent, kind)
end

function constraint.RemoveAll(ent)
  return removeWhere(ent, nil)
end

function constraint.ForgetConstraints(ent)
  if IsValid(ent) then ent.Constraints = {} end
end
