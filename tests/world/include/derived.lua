-- A class on a base class, in the habit of the game's files; the loader
-- keeps each line where it is.
local CLASS = {}
DEFINE_BASECLASS("bc_weapon")
function CLASS.Kind() return BaseClass.Kind() .. " (derived)" end
CLASS.line = debug.getinfo(1, "l").currentline
return CLASS
