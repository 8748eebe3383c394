SWEP.PrintName = "Fixture Folder Gun"
SWEP.Base = "weapon_fixture"
