SWEP.PrintName = "Fixture Gun"
SWEP.Primary.ClipSize = 6
SWEP.Primary.DefaultClip = 12
SWEP.Primary.Ammo = "Pistol"
SWEP.Secondary.ClipSize = -1
SWEP.Secondary.DefaultClip = -1
SWEP.Secondary.Ammo = "none"

function SWEP:PrimaryAttack()
  self.Shots = (self.Shots or 0) + 1
  self.BaseClass.PrimaryAttack(self)
end
