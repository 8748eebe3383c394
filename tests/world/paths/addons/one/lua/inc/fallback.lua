return include("target.lua")
