-- A scripted entity as a folder: the server runs init.lua, which brings
-- shared.lua in; cl_init.lua is the client's.
AddCSLuaFile("cl_init.lua")
AddCSLuaFile("shared.lua")
include("shared.lua")

FIXTURE_REMOVED = FIXTURE_REMOVED or {}

function ENT:Initialize()
  self:SetModel("models/props_junk/wood_crate001a.mdl")
  self.physics = self:PhysicsInit(SOLID_VPHYSICS)
  self.BaseClass.SetOverlayText(self, "a crate")
end

function ENT:OnRemove()
  FIXTURE_REMOVED[#FIXTURE_REMOVED + 1] = self:EntIndex()
end
