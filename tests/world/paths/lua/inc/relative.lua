return include("deeper/target.lua")
