AddCSLuaFile("shared.lua")
include("shared.lua")
SWEP.Loaded = "init.lua"
