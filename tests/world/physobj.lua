-- PhysObj without simulation: which entities have one and when, what it
-- keeps, forces that move nothing, the invalid one, PhysicsInit and its kin.
local cases = require("cases")
local values, raises = cases.values, cases.raises
local world = debug.getregistry()["vesk.world"]

local function prop()
  local e = ents.Create("prop_physics")
  e:SetModel("models/props_c17/oildrum001.mdl")
  return e
end

cases.run("physobj", {
  {"a physics class has one once it has a model, the same each time", function()
    local e = ents.Create("prop_physics")
    local before = e:GetPhysicsObject()
    e:SetModel("models/props_c17/oildrum001.mdl")
    local phys = e:GetPhysicsObject()
    return IsValid(before), IsValid(phys), rawequal(phys, e:GetPhysicsObject()), type(phys), TypeID(phys),
      rawequal(phys:GetEntity(), e), e:GetPhysicsObjectCount(), rawequal(e:GetPhysicsObjectNum(0), phys)
  end, values(false, true, true, "PhysObj", TYPE_PHYSOBJ, true, 1, true)},
  {"another class has none, with a model or not", function()
    local e = ents.Create("prop_dynamic")
    e:SetModel("models/props_c17/oildrum001.mdl")
    return IsValid(e:GetPhysicsObject()), e:GetPhysicsObjectCount()
  end, values(false, 0)},
  {"its position and angles are its entity's", function()
    local e = prop()
    local phys = e:GetPhysicsObject()
    phys:SetPos(Vector(1, 2, 3))
    e:SetAngles(Angle(0, 90, 0))
    return e:GetPos(), phys:GetAngles(), phys:GetPos()
  end, values(Vector(1, 2, 3), Angle(0, 90, 0), Vector(1, 2, 3))},
  {"it keeps velocity, mass, motion and sleep", function()
    local phys = prop():GetPhysicsObject()
    local fresh = {phys:IsAsleep(), phys:IsMotionEnabled(), phys:GetMass(), phys:IsGravityEnabled()}
    phys:SetVelocity(Vector(1, 0, 0))
    phys:AddVelocity(Vector(0, 2, 0))
    phys:SetMass(50)
    phys:EnableMotion(false)
    phys:Wake()
    local awake = phys:IsAsleep()
    phys:Sleep()
    return fresh, phys:GetVelocity(), phys:GetEntity():GetVelocity(), phys:GetMass(), phys:IsMotionEnabled(),
      phys:IsMoveable(), awake, phys:IsAsleep()
  end, values({true, true, 1, true}, Vector(1, 2, 0), Vector(1, 2, 0), 50, false, false, false, true)},
  {"forces change nothing", function()
    local e = prop()
    local phys = e:GetPhysicsObject()
    phys:ApplyForceCenter(Vector(0, 0, 1000))
    phys:ApplyForceOffset(Vector(0, 0, 1000), Vector(1, 0, 0))
    phys:ApplyTorqueCenter(Vector(1, 1, 1))
    return e:GetPos(), phys:GetVelocity(), phys:GetAngleVelocity()
  end, values(Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0))},
  {"the invalid one's methods", function() ents.Create("x"):GetPhysicsObject():GetMass() end,
    raises("Tried to use a NULL physics object!")},
  {"a mass must be more than nothing", function() prop():GetPhysicsObject():SetMass(0) end,
    raises("SetMass: a mass must be more than 0")},
  {"PhysicsInit: none without a model, one with", function()
    scripted_ents.Register({Type = "anim", Initialize = function(self)
      self.without = self:PhysicsInit(SOLID_VPHYSICS)
      self:SetModel("models/hunter/blocks/cube025x025x025.mdl")
      self.with = self:PhysicsInit(SOLID_VPHYSICS)
    end}, "test_physics")
    local e = ents.Create("test_physics")
    e:Spawn()
    return e.without, e.with, IsValid(e:GetPhysicsObject()), e:GetSolid(), e:GetMoveType()
  end, values(false, true, true, SOLID_VPHYSICS, MOVETYPE_VPHYSICS)},
  {"PhysicsInitBox and PhysicsInitSphere need no model; PhysicsDestroy", function()
    local box, ball = ents.Create("x"), ents.Create("x")
    box:PhysicsInitBox(Vector(-1, -2, -3), Vector(1, 2, 3))
    ball:PhysicsInitSphere(4, "metal")
    local phys = ball:GetPhysicsObject()
    local material = phys:GetMaterial()
    ball:PhysicsDestroy()
    return IsValid(box:GetPhysicsObject()), box:OBBMaxs(), material, IsValid(phys), IsValid(ball:GetPhysicsObject())
  end, values(true, Vector(1, 2, 3), "metal", false, false)},
  {"deleted with its entity", function()
    local e = prop()
    local phys = e:GetPhysicsObject()
    e:Remove()
    local during = IsValid(phys)
    world.frame()
    return during, IsValid(phys), tostring(phys)
  end, values(true, false, "[NULL PhysObject]")},
  {"a PhysObj method given something else", function() FindMetaTable("PhysObj").Wake(5) end,
    raises("bad argument #1 to 'Wake' (PhysObj expected, got number)")},
})

cases.finish()
