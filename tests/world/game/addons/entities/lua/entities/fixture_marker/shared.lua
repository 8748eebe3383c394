-- A folder with shared.lua alone: the server runs that.
ENT.Type = "point"
ENT.Loaded = debug.getinfo(1, "S").source
