-- PhysObj, an entity's physics object, with nothing simulated: it keeps
-- what it is told (its entity's position and angles, which it shares, its
-- velocity, mass, motion and sleep), and forces change nothing. A physics
-- class (prop_physics, ...) has one once it has a model; PhysicsInit and its
-- kin give one to any entity. The entity's physics methods are here too.
--
-- Entries made here in the world table:
--   world.modelPhysics(ent, record)  the entity now has a model: a physics
--                                    class gets its object
--   world.destroyPhysics(obj)        the object is no longer valid
local world = ...

local live, methodArgumentError, raise = world.liveEntity, world.methodArgumentError, world.raise
local newPhysObj = world.typedValueMaker("PhysObj")
local meta = FindMetaTable("PhysObj")
meta.__index = meta
local entityMeta = FindMetaTable("Entity")

local bodies = {}  -- PhysObj -> its state, while it is valid
-- Every entity without one gets this one, which is never valid.
local invalid = newPhysObj()

local physicsClasses = {
  prop_physics = true, prop_physics_multiplayer = true, prop_physics_override = true,
  prop_physics_respawnable = true, prop_ragdoll = true, func_physbox = true,
  prop_vehicle_jeep = true, prop_vehicle_airboat = true, prop_vehicle_prisoner_pod = true,
}

-- Arguments numbered after self, as a call with a colon numbers them.
local function needNumber(value, number, name)
  local n = tonumber(value)
  if n == nil then methodArgumentError(number + 1, name, "number", value) end
  return n
end

local function needVector(value, number, name)
  if not isvector(value) then methodArgumentError(number + 1, name, "Vector", value) end
  return value
end

local function makeBody(ent, r)
  if r.physics ~= nil then bodies[r.physics] = nil end
  local obj = newPhysObj()
  bodies[obj] = {entity = ent, mass = 1, motion = true, asleep = true, gravity = true,
    drag = true, collisions = true, material = "default", ax = 0, ay = 0, az = 0,
    damping = 0, angularDamping = 0}
  r.physics = obj
  return obj
end

function world.modelPhysics(ent, r)
  if r.physics == nil and physicsClasses[r.class:lower()] then makeBody(ent, r) end
end

function world.destroyPhysics(obj)
  bodies[obj] = nil
end

---------------------------------------------------------------------------
-- The entity's side.

function entityMeta:GetPhysicsObject()
  return live(self, "GetPhysicsObject").physics or invalid
end

function entityMeta:GetPhysicsObjectCount()
  return live(self, "GetPhysicsObjectCount").physics and 1 or 0
end

function entityMeta:GetPhysicsObjectNum(number)
  local r = live(self, "GetPhysicsObjectNum")
  if needNumber(number, 1, "GetPhysicsObjectNum") == 0 and r.physics then return r.physics end
  return invalid
end

-- With a model, a body of that model: true; without one, none: false.
function entityMeta:PhysicsInit(solid)
  local r = live(self, "PhysicsInit")
  solid = needNumber(solid, 1, "PhysicsInit")
  if r.model == "" or solid == SOLID_NONE then return false end
  makeBody(self, r)
  r.solid, r.moveType = solid, MOVETYPE_VPHYSICS
  return true
end

function entityMeta:PhysicsInitStatic(solid)
  local made = self:PhysicsInit(solid)
  if made then bodies[live(self, "PhysicsInitStatic").physics].motion = false end
  return made
end

function entityMeta:PhysicsInitShadow()
  return self:PhysicsInit(SOLID_VPHYSICS)
end

function entityMeta:PhysicsInitBox(mins, maxs)
  local r = live(self, "PhysicsInitBox")
  needVector(mins, 1, "PhysicsInitBox")
  needVector(maxs, 2, "PhysicsInitBox")
  self:SetCollisionBounds(mins, maxs)
  makeBody(self, r)
  r.solid, r.moveType = SOLID_VPHYSICS, MOVETYPE_VPHYSICS
  return true
end

function entityMeta:PhysicsInitSphere(radius, material)
  local r = live(self, "PhysicsInitSphere")
  local size = needNumber(radius, 1, "PhysicsInitSphere")
  self:SetCollisionBounds(Vector(-size, -size, -size), Vector(size, size, size))
  local obj = makeBody(self, r)
  if material ~= nil then bodies[obj].material = tostring(material) end
  r.solid, r.moveType = SOLID_VPHYSICS, MOVETYPE_VPHYSICS
  return true
end

function entityMeta:PhysicsDestroy()
  local r = live(self, "PhysicsDestroy")
  if r.physics ~= nil then
    bodies[r.physics] = nil
    r.physics = nil
  end
end

function entityMeta:PhysWake()
  local obj = live(self, "PhysWake").physics
  if obj ~= nil then bodies[obj].asleep = false end
end

---------------------------------------------------------------------------
-- The object's side.

local function body(obj, name)
  local b = bodies[obj]
  if b ~= nil then return b end
  if TypeID(obj) ~= TYPE_PHYSOBJ then methodArgumentError(1, name, "PhysObj", obj) end
  raise("Tried to use a NULL physics object!")
end

function meta:IsValid() return bodies[self] ~= nil end

function meta:__tostring()
  local b = bodies[self]
  if b == nil then return "[NULL PhysObject]" end
  return "PhysObject [" .. tostring(b.entity) .. "]"
end

function meta:GetEntity() return body(self, "GetEntity").entity end

-- Position and angles are the entity's: nothing moves one without the other.
function meta:GetPos() return body(self, "GetPos").entity:GetPos() end
function meta:SetPos(v)
  local b = body(self, "SetPos")
  b.entity:SetPos(needVector(v, 1, "SetPos"))
end
function meta:GetAngles() return body(self, "GetAngles").entity:GetAngles() end
function meta:SetAngles(a)
  local b = body(self, "SetAngles")
  if not isangle(a) then methodArgumentError(2, "SetAngles", "Angle", a) end
  b.entity:SetAngles(a)
end
function meta:LocalToWorld(v) return body(self, "LocalToWorld").entity:LocalToWorld(v) end
function meta:WorldToLocal(v) return body(self, "WorldToLocal").entity:WorldToLocal(v) end

function meta:GetVelocity() return body(self, "GetVelocity").entity:GetVelocity() end
function meta:SetVelocity(v)
  local b = body(self, "SetVelocity")
  b.entity:SetVelocity(needVector(v, 1, "SetVelocity"))
end
meta.SetVelocityInstantaneous = meta.SetVelocity
function meta:AddVelocity(v)
  local b = body(self, "AddVelocity")
  b.entity:SetVelocity(b.entity:GetVelocity() + needVector(v, 1, "AddVelocity"))
end

function meta:GetAngleVelocity()
  local b = body(self, "GetAngleVelocity")
  return Vector(b.ax, b.ay, b.az)
end
function meta:SetAngleVelocity(v)
  local b = body(self, "SetAngleVelocity")
  needVector(v, 1, "SetAngleVelocity")
  b.ax, b.ay, b.az = v.x, v.y, v.z
end
meta.SetAngleVelocityInstantaneous = meta.SetAngleVelocity
function meta:AddAngleVelocity(v)
  local b = body(self, "AddAngleVelocity")
  needVector(v, 1, "AddAngleVelocity")
  b.ax, b.ay, b.az = b.ax + v.x, b.ay + v.y, b.az + v.z
end

function meta:GetMass() return body(self, "GetMass").mass end
function meta:SetMass(mass)
  local b = body(self, "SetMass")
  local n = needNumber(mass, 1, "SetMass")
  if n <= 0 then raise(("SetMass: a mass must be more than 0, not %s"):format(tostring(mass))) end
  b.mass = n
end
function meta:GetInvMass() return 1 / body(self, "GetInvMass").mass end
function meta:GetMassCenter()
  body(self, "GetMassCenter")
  return Vector(0, 0, 0)
end

local function switch(field, enable, query)
  meta[enable] = function(self, on) body(self, enable)[field] = on and true or false end
  meta[query] = function(self) return body(self, query)[field] end
end
switch("motion", "EnableMotion", "IsMotionEnabled")
switch("gravity", "EnableGravity", "IsGravityEnabled")
switch("drag", "EnableDrag", "IsDragEnabled")
switch("collisions", "EnableCollisions", "IsCollisionEnabled")
meta.IsMoveable = meta.IsMotionEnabled

function meta:Wake() body(self, "Wake").asleep = false end
function meta:Sleep() body(self, "Sleep").asleep = true end
function meta:IsAsleep() return body(self, "IsAsleep").asleep end

function meta:GetMaterial() return body(self, "GetMaterial").material end
function meta:SetMaterial(material)
  body(self, "SetMaterial").material = world.needString(material, 1, "SetMaterial")
end

function meta:SetDamping(linear, angular)
  local b = body(self, "SetDamping")
  b.damping, b.angularDamping = needNumber(linear, 1, "SetDamping"), needNumber(angular, 2, "SetDamping")
end
function meta:GetDamping()
  local b = body(self, "GetDamping")
  return b.damping, b.angularDamping
end

function meta:IsPenetrating()
  body(self, "IsPenetrating")
  return false
end

-- Forces: nothing is simulated, so they move nothing.
function meta:ApplyForceCenter(force)
  body(self, "ApplyForceCenter")
  needVector(force, 1, "ApplyForceCenter")
end
function meta:ApplyForceOffset(force, position)
  body(self, "ApplyForceOffset")
  needVector(force, 1, "ApplyForceOffset")
  needVector(position, 2, "ApplyForceOffset")
end
function meta:ApplyTorqueCenter(torque)
  body(self, "ApplyTorqueCenter")
  needVector(torque, 1, "ApplyTorqueCenter")
end
function meta:RecheckCollisionFilter() body(self, "RecheckCollisionFilter") end
