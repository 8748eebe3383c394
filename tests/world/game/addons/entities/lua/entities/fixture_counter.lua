-- A scripted entity in one file: it thinks every third tick and counts.
ENT.Type = "anim"
ENT.Base = "base_anim"
ENT.PrintName = "Counter"

function ENT:SetupDataTables()
  self:NetworkVar("Int", 0, "Count")
end

function ENT:Initialize()
  self.ticks = {}
end

function ENT:Think()
  self:SetCount(self:GetCount() + 1)
  self.ticks[#self.ticks + 1] = engine.TickCount()
  self:NextThink(CurTime() + 3 * engine.TickInterval())
  return true
end
