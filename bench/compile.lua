-- Compiles a set of Lua sources REPEAT times, for callgrind to count
-- (bench/compile). The set is the files named in LIST (a name a line), or,
-- for LIST "game" or "game-plain", 400 functions in the game's style,
-- written in the dialect (!=, !, &&, ||, //, /* */, continue) or the same
-- functions in plain Lua (~=, not, and, or, --, --[[ ]], goto skip).
-- usage: compile.lua LIST REPEAT
local list, times = arg[1], tonumber(arg[2])

local template = [[
{LC} Think hook {N}: the players near a point, alive and on the red team
function Think{N}(players, origin, radius)
  local near, count = {}, 0
  for _, ply in ipairs(players) do
    if {NOT}ply.alive {OR} ply.team {NE} "red" then {CONTINUE} end
    {BC} the distance squared:
       no square root needed {EC}
    local dx, dy = ply.x - origin.x, ply.y - origin.y
    if dx * dx + dy * dy < radius * radius {AND} {NOT}ply.hidden then
      count = count + 1
      near[count] = ply.name .. " (" .. ply.health .. ")"
    end
  {LABEL}end
  local i = 0
  while i < count do
    i = i + 1
    if near[i] {NE} nil {AND} {NOT}(near[i] == "") then {CONTINUE2} end
    near[i] = nil
  {LABEL2}end
  return near, count > 0 {AND} count {OR} nil {LC} none near
end
]]
local spellings = {
  game = {LC = "//", BC = "/*", EC = "*/", NOT = "!", OR = "||", AND = "&&", NE = "!=",
    CONTINUE = "continue", LABEL = "", CONTINUE2 = "continue", LABEL2 = ""},
  ["game-plain"] = {LC = "--", BC = "--[[", EC = "]]", NOT = "not ", OR = "or", AND = "and",
    NE = "~=", CONTINUE = "goto skip", LABEL = "::skip:: ", CONTINUE2 = "goto next",
    LABEL2 = "::next:: "},
}

local sources = {}
if spellings[list] then
  for n = 1, 400 do
    local words = setmetatable({N = tostring(n)}, {__index = spellings[list]})
    sources[n] = template:gsub("{(%w+)}", words)
  end
else
  for path in io.lines(list) do
    local file = assert(io.open(path, "rb"))
    sources[#sources + 1] = file:read("*a")
    file:close()
  end
end

for _ = 1, times do
  for i = 1, #sources do
    assert(loadstring(sources[i], "=source"))
  end
end
