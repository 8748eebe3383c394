AUTORUN_ORDER = AUTORUN_ORDER or {}
AUTORUN_ORDER[#AUTORUN_ORDER + 1] = debug.getinfo(1, "S").source
-- Next to this file first, then from the root of the search path.
PROJECT_SHARED = include("project/shared.lua")
AddCSLuaFile()
AddCSLuaFile("project/shared.lua")
concommand.Add("project_mark", function(_, _, args) PROJECT_MARK = args[1] end)
