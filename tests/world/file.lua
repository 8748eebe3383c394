-- File objects (what file.Open gives), file.Rename and file.AsyncRead, run
-- with --game on a copy of tests/world/paths/ (check_files.cmake), whose
-- data/ they write in.
local cases = require("cases")
local values, raises, holds = cases.values, cases.raises, cases.holds

-- The bytes that write(f) leaves in a new file of data/.
local function written(name, write)
  local f = file.Open(name, "wb", "DATA")
  write(f)
  f:Close()
  return file.Read(name, "DATA")
end

-- What read(f) gives of a file of data/ holding bytes.
local function reading(bytes, read)
  file.Write("read.bin", bytes)
  local f = file.Open("read.bin", "rb", "DATA")
  local results = cases.pack(read(f))
  f:Close()
  return unpack(results, 1, results.n)
end

-- Each type: the values written, the values read back, the bytes between
-- (little-endian on every machine).
local binary = {
  {"Byte", {0, 127, 255}, {0, 127, 255}, "\0\127\255"},
  {"Bool", {true, false}, {true, false}, "\1\0"},
  {"Short", {-32768, -1, 0, 32767}, {-32768, -1, 0, 32767}, "\0\128\255\255\0\0\255\127"},
  {"UShort", {0, 65535, 258}, {0, 65535, 258}, "\0\0\255\255\2\1"},
  {"Long", {-2147483648, -1, 16909060}, {-2147483648, -1, 16909060},
    "\0\0\0\128\255\255\255\255\4\3\2\1"},
  {"ULong", {0, 4294967295, 16909060}, {0, 4294967295, 16909060},
    "\0\0\0\0\255\255\255\255\4\3\2\1"},
  {"Float", {1.5, -0.1, math.huge}, {1.5, -0.10000000149011612, math.huge},
    "\0\0\192\63\205\204\204\189\0\0\128\127"},
  {"Double", {-0.1, 1e300, -math.huge}, {-0.1, 1e300, -math.huge},
    "\154\153\153\153\153\153\185\191\156\117\0\136\60\228\55\126\0\0\0\0\0\0\240\255"},
  {"UInt64", {"0", "18446744073709551615", "72623859790382856"},
    {"0", "18446744073709551615", "72623859790382856"},
    "\0\0\0\0\0\0\0\0\255\255\255\255\255\255\255\255\8\7\6\5\4\3\2\1"},
}

local roundTrips = {}
for _, each in ipairs(binary) do
  local kind, wrote, expected, bytes = each[1], each[2], each[3], each[4]
  roundTrips[#roundTrips + 1] = {"Write" .. kind .. " and Read" .. kind, function()
    local got = written("binary.bin", function(f)
      for _, value in ipairs(wrote) do f["Write" .. kind](f, value) end
    end)
    if got ~= bytes then return false, "bytes " .. cases.show(got) end
    local read = cases.pack(reading(bytes, function(f)
      local all = {}
      for i = 1, #expected + 1 do all[i] = f["Read" .. kind](f) end
      return unpack(all, 1, #expected + 1)
    end))
    for i, value in ipairs(expected) do
      if read[i] ~= value then return false, "read " .. cases.show(read) end
    end
    if read[#expected + 1] ~= nil then return false, "past the end: " .. cases.show(read) end
    return true
  end, holds}
end
cases.run("File binary round trips", roundTrips)

cases.run("File binary writes", {
  {"whole numbers are cut to the type's width, as a C cast",
    function()
      return written("cut.bin", function(f)
        f:WriteByte(263) f:WriteByte(-1) f:WriteByte(3.9) f:WriteByte(-3.9) f:WriteByte(0 / 0)
        f:WriteShort(65535) f:WriteULong(-1) f:WriteLong(2 ^ 32 + 5)
      end)
    end, "\7\255\3\253\0\255\255\255\255\255\255\5\0\0\0"},
  {"numeric text is taken as the number", function()
    return written("text.bin", function(f) f:WriteByte("65") f:WriteUShort("0x4142") end)
  end, "ABA"},
  {"a float past the largest is an infinity", function()
    return reading(written("big.bin", function(f) f:WriteFloat(1e300) f:WriteFloat(-1e39) end),
      function(f) return f:ReadFloat(), f:ReadFloat() end)
  end, values(math.huge, -math.huge)},
  {"WriteUInt64 takes a whole number too", function()
    return written("number.bin", function(f) f:WriteUInt64(258) end)
  end, "\2\1\0\0\0\0\0\0"},
  {"WriteUInt64 refuses text that is not a whole number of 64 bits", function()
    local f = file.Open("refused.bin", "wb", "DATA")
    local refused = {}
    for _, value in ipairs({"-1", "1.5", "18446744073709551616", "", "12x", " 1", 2 ^ 64, -1, 0.5}) do
      if pcall(f.WriteUInt64, f, value) then refused[#refused + 1] = cases.show(value) end
    end
    f:Close()
    return table.concat(refused, " ") .. "|" .. file.Read("refused.bin", "DATA")
  end, "|"},
  {"a wrong type for a number", function()
    local f = file.Open("wrong.bin", "wb", "DATA")
    local ok, message = pcall(function() f:WriteLong("x") end)
    f:Close()
    error(message, 0)
  end, raises("bad argument #1 to 'WriteLong' (number expected, got string)")},
  {"WriteBool takes a boolean alone", function()
    local f = file.Open("wrong.bin", "wb", "DATA")
    local ok, message = pcall(function() f:WriteBool(1) end)
    f:Close()
    error(message, 0)
  end, raises("bad argument #1 to 'WriteBool' (boolean expected, got number)")},
})

cases.run("File reads past the end", {
  {"a number with too few bytes left is nil, and the position is at the end",
    function()
      return reading("\1\2\3", function(f)
        return f:ReadLong(), f:Tell(), f:EndOfFile(), f:ReadByte()
      end)
    end, values(nil, 3, true, nil)},
  {"each reader at the end", function()
    return reading("", function(f)
      return f:ReadByte(), f:ReadBool(), f:ReadShort(), f:ReadUShort(), f:ReadLong(),
        f:ReadULong(), f:ReadFloat(), f:ReadDouble(), f:ReadUInt64(), f:Read(1), f:Read(),
        f:ReadLine()
    end)
  end, values(nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil)},
  {"Read(n) gives what is left, then nil", function()
    return reading("abc", function(f) return f:Read(2), f:Read(10), f:Read(10), f:Read() end)
  end, values("ab", "c", nil, nil)},
  {"ReadLine keeps its line break, CR LF too, and the last line has none", function()
    return reading("a\r\nb\n\nc", function(f)
      return f:ReadLine(), f:ReadLine(), f:ReadLine(), f:ReadLine(), f:ReadLine()
    end)
  end, values("a\r\n", "b\n", "\n", "c", nil)},
  {"a read after a Seek past the end", function()
    return reading("abcd", function(f)
      f:Seek(10)
      return f:Tell(), f:ReadByte(), f:EndOfFile(), f:Size()
    end)
  end, values(10, nil, true, 4)},
  {"Skip moves either way and gives the position; Seek goes back to the start", function()
    return reading("\1\2\3\4\5", function(f)
      local a = f:Skip(3)
      local b = f:ReadByte()
      local c = f:Skip(-2)
      local d = f:ReadByte()
      f:Seek(0)
      return a, b, c, d, f:ReadByte()
    end)
  end, values(3, 4, 2, 3, 1)},
})

-- Every method of FindMetaTable("File"), by name.
local function methods()
  local names = {}
  for name, value in pairs(FindMetaTable("File")) do
    if type(value) == "function" and not name:find("^__") then names[#names + 1] = name end
  end
  table.sort(names)
  return names
end

cases.run("File objects", {
  {"file.Open gives a File: its metatable, type and type id", function()
    local f = file.Open("kept.txt", "rb", "DATA")
    local meta = getmetatable(f) == FindMetaTable("File")
    local got = {meta, type(f), TypeID(f) == TYPE_FILE, FindMetaTable("File").ReadByte == f.ReadByte}
    f:Close()
    return unpack(got)
  end, values(true, "File", true, true)},
  {"every method of a closed file but Close raises, naming the method", function()
    local f = file.Open("closed.bin", "wb", "DATA")
    f:Close()
    local wrong = {}
    for _, name in ipairs(methods()) do
      local ok, message = pcall(f[name], f, 1)
      if name == "Close" then
        if not ok then wrong[#wrong + 1] = "Close: " .. message end
      elseif ok or cases.message(message) ~= "File:" .. name .. ": the file is closed" then
        wrong[#wrong + 1] = name .. ": " .. tostring(message)
      end
    end
    return #methods() > 20 and table.concat(wrong, "; ") or "too few methods"
  end, ""},
  {"a method called on something else", function() FindMetaTable("File").Read({}) end,
    raises("bad argument #1 to 'Read' (File expected, got table)")},
  {"a file open for reading is not written", function()
    local f = file.Open("kept.txt", "rb", "DATA")
    local ok, message = pcall(f.WriteByte, f, 1)
    f:Close()
    error(message, 0)
  end, raises("File:WriteByte: the file is open for reading")},
  {"w empties, a appends, and neither reads", function()
    file.Write("modes.txt", "old")
    local f = file.Open("modes.txt", "w", "DATA")
    f:Write("new")
    local read = f:Read(1)
    f:Close()
    f = file.Open("modes.txt", "ab", "DATA")
    f:Write("er")
    f:Close()
    return read, file.Read("modes.txt", "DATA")
  end, values(nil, "newer")},
  {"Size, Tell and EndOfFile while writing; Flush makes the bytes readable", function()
    local f = file.Open("flushed.bin", "wb", "DATA")
    f:WriteULong(1)
    f:Flush()
    local during = file.Read("flushed.bin", "DATA")
    local got = {during, f:Size(), f:Tell(), f:EndOfFile()}
    f:Seek(1)
    got[5] = f:EndOfFile()
    f:Close()
    return unpack(got)
  end, values("\1\0\0\0", 4, 4, true, false)},
  {"the file is closed when the object is collected", function()
    file.Open("collected.bin", "wb", "DATA"):Write("x")
    collectgarbage()
    collectgarbage()
    return file.Read("collected.bin", "DATA")
  end, "x"},
})

cases.run("file.Rename", {
  {"renames in data/, into a folder too", function()
    file.Write("before.txt", "moved")
    file.CreateDir("into")
    local a = file.Rename("before.txt", "after.txt")
    local b = file.Rename("after.txt", "into/after.txt")
    return a, b, file.Exists("before.txt", "DATA"), file.Read("into/after.txt", "DATA")
  end, values(true, true, false, "moved")},
  {"replaces no file", function()
    file.Write("one.txt", "1")
    file.Write("two.txt", "2")
    return file.Rename("one.txt", "two.txt"), file.Read("one.txt", "DATA"), file.Read("two.txt", "DATA")
  end, values(false, "1", "2")},
  {"a file that is not there, and names that leave data/", function()
    file.Write("stays.txt", "here")
    return file.Rename("missing.txt", "x.txt"), file.Rename("stays.txt", "../stays.txt"),
      file.Rename("../root.txt", "root.txt"), file.Read("stays.txt", "DATA"),
      file.Exists("root.txt", "DATA")
  end, values(false, false, false, "here", false)},
  {"both names are checked", function() file.Rename("a") end,
    raises("bad argument #2 to 'Rename' (string expected, got no value)")},
})

cases.run("file.AsyncRead's arguments", {
  {"the callback is a function", function() file.AsyncRead("kept.txt", "DATA") end,
    raises("bad argument #3 to 'AsyncRead' (function expected, got nil)")},
  {"the path is text", function() file.AsyncRead("kept.txt", nil, print) end,
    raises("bad argument #2 to 'AsyncRead' (string expected, got nil)")},
})

-- file.AsyncRead: the callbacks' frames, checked once the frames have run.
local log = {}
local function logger(tag)
  return function(name, path, status, data)
    log[#log + 1] = string.format("%s %s %s %d %q @%d", tag, name, path, status, data,
      engine.TickCount())
  end
end
local queued = file.AsyncRead("kept.txt", "DATA", logger("data"))
file.AsyncRead("missing.txt", "DATA", logger("missing"))
file.AsyncRead("shared.txt", "LUA", function(...)
  logger("lua")(...)
  file.AsyncRead("kept.txt", "DATA", logger("again"))
end)
hook.Add("Think", "async", function()
  if engine.TickCount() == 3 then file.AsyncRead("kept.txt", "DATA", logger("think")) end
end)
timer.Simple(8 / 66, function()
  cases.run("file.AsyncRead", {
    {"returns FSASYNC_OK: the read is queued", function() return queued end, FSASYNC_OK},
    {"the callback runs on a later frame, with the status and data", function()
      return table.concat(log, "\n")
    end, table.concat({'data kept.txt DATA 0 "kept\\\n" @1',
      'missing missing.txt DATA -1 "" @1', 'lua shared.txt LUA 0 "lua\\\n" @1',
      'again kept.txt DATA 0 "kept\\\n" @2', 'think kept.txt DATA 0 "kept\\\n" @4'}, "\n")},
  })
  engine.CloseServer()
  cases.finish()
end)
