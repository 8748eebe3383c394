-- A scripted entity of both realms, its data table on each.
AddCSLuaFile()
ENT.Type = "anim"
ENT.Base = "base_anim"

function ENT:SetupDataTables()
  self:NetworkVar("Int", 0, "Level")
end

function ENT:Initialize()
  self.initialized = true
end
