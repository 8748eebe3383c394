-- Plain Lua that names a variable continue, which the dialect reserves.
local value, continue = 1, 2
return continue
