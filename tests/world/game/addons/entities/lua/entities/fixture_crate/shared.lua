ENT.Type = "anim"
ENT.Base = "base_gmodentity"
ENT.PrintName = "Crate"
ENT.Spawnable = true
ENT.Contents = {}
