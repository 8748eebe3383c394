-- Its include is a tail call, which takes this file's frame.
print("tail", include("deeper/b.lua"))
return include("deeper/b.lua")
