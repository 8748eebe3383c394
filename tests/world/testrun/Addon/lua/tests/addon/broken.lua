-- With addon_broken 1, a file that does not load.
if GetConVar("addon_broken"):GetBool() then
  error("broken on purpose")
end
return {groupName = "broken", cases = {{name = "loads", func = function() end}}}
