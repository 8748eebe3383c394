#!/usr/bin/env luahost
// A spawn list in the game's style, with a first line for the shell.
local spawned = {}
for i = 1, 6 do
  if i % 3 == 0 then
    continue
  end
  spawned[#spawned + 1] = "npc" .. i
end
local function fail()
  local pos = nil
  return pos.x // line 12: indexing nil
end
return table.concat(spawned, " "), fail
