AddCSLuaFile("cl_init.lua")
GM.Name = "Talk"
