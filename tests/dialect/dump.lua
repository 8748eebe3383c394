-- Compiles each Lua file named in LIST (a name a line) and writes what the
-- compiler made of the Nth into OUT/N.bc (string.dump, with debug
-- information), or its compile error into OUT/N.err.
-- usage: dump.lua OUT LIST
local out, list = arg[1], arg[2]

-- The dump with the hash part of each template table in a fixed order: the
-- engine writes it in hash order, which the seed of its string hashing
-- changes from run to run. Everything else is kept byte for byte.
local function canonical(dump)
  local at, parts = 1, {}
  local function uleb()
    local value, scale, byte = 0, 1, nil
    repeat
      byte = dump:byte(at)
      at = at + 1
      value = value + byte % 128 * scale
      scale = scale * 128
    until byte < 128
    return value
  end
  local function keep(from)
    parts[#parts + 1] = dump:sub(from, at - 1)
  end
  -- A key or value of a template table, as its bytes.
  local function tableValue()
    local from, kind = at, uleb()
    if kind >= 5 then
      at = at + kind - 5
    elseif kind == 3 then
      uleb()
    elseif kind == 4 then
      uleb()
      uleb()
    end
    return dump:sub(from, at - 1)
  end
  at = 5  -- ESC, "LJ", the version
  local stripped = uleb() % 4 >= 2
  if not stripped then
    at = at + uleb()  -- the chunk name
  end
  keep(1)
  while true do
    local from, size = at, uleb()
    if size == 0 then
      keep(from)
      break
    end
    local start, upvalues = at, dump:byte(at + 3)
    at = at + 4
    local constants, _, instructions = uleb(), uleb(), uleb()
    if not stripped and uleb() > 0 then
      uleb()
      uleb()
    end
    at = at + 4 * instructions + 2 * upvalues
    keep(from)
    for _ = 1, constants do
      local constant, kind = at, uleb()
      if kind == 1 then
        local array, hash = uleb(), uleb()
        for _ = 1, array do
          tableValue()
        end
        keep(constant)
        local entries = {}
        for i = 1, hash do
          entries[i] = tableValue() .. tableValue()
        end
        table.sort(entries)
        parts[#parts + 1] = table.concat(entries)
      else
        if kind >= 5 then
          at = at + kind - 5
        elseif kind == 2 or kind == 3 then
          uleb()
          uleb()
        elseif kind == 4 then
          for _ = 1, 4 do
            uleb()
          end
        end
        keep(constant)
      end
    end
    local rest = at
    at = start + size  -- the number constants and the debug information
    keep(rest)
  end
  return table.concat(parts)
end

local n = 0
for path in io.lines(list) do
  n = n + 1
  local chunk, message = loadfile(path)
  local file = assert(io.open(string.format("%s/%d.%s", out, n, chunk and "bc" or "err"), "wb"))
  file:write(chunk and canonical(string.dump(chunk)) or message)
  file:close()
end
