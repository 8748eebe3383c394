-- util's hashes, CRC and LZMA: the standards' test vectors (RFC 1321 for
-- MD5, FIPS 180 for SHA-1 and SHA-256, CRC-32's check value), text with
-- zero bytes, LZMA round trips, data made by other LZMA encoders, and
-- input that is not LZMA in the game's format.
local cases = require("cases")
local values, raises = cases.values, cases.raises

local function bytes(hex)
  return (hex:gsub("%x%x", function(pair) return string.char(tonumber(pair, 16)) end))
end

local allBytes = {}
for i = 0, 255 do
  allBytes[#allBytes + 1] = string.char(i)
end
allBytes = table.concat(allBytes)
local million = string.rep("a", 1000000)
local fips448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"

local hashes = {
  -- text, CRC, MD5, SHA1, SHA256
  {"", "0", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
  {"abc", "891568578", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  {"123456789", "3421780262", "25f9e794323b453885f5181f1b624d0b",
    "f7c3bc1d808e04732adf679965ccc34ca7ae3441",
    "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225"},
  {"message digest", "538287487", "f96b697d7cb7938d525a2f31aaf161d0",
    "c12252ceda8be8994d5fa0290a47231c1d16aae3",
    "f7846f55cf23e14eebeab5b4e1550cad5b509e3348fbc4efa3a1413d393cb650"},
  {string.rep("1234567890", 8), "2091469426", "57edf4a22be3c955ac49da2e2107b67a",
    "50abf5706a150990a08b2c5ea40fa0e585554732",
    "f371bc4a311f2b009eef952dd83ca80e2b60026c8e935592d0f9c308453c813e"},
  {fips448, "387596127", "8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
    "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  {million, "3693461436", "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
    "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  {"a\0b", "367556721", "70350f6027bce3713f6b76473084309b", "4a3dec2d1f8245280855c42db0ee4239f917fdb8",
    "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
  {allBytes, "688229491", "e2c865db4162bed963bfaa9ef6ac18f0", "4916d6bdb7f78e6803698cab32d1586ea457dfc8",
    "40aff2e9d2d8922e47afd4648e6967497158785fbd1da870e7110266bf944880"},
}
local list = {}
for _, vector in ipairs(hashes) do
  local text = vector[1]
  local shown = #text > 20 and string.format("%d bytes from %q", #text, text:sub(1, 8)) or
    string.format("%q", text)
  list[#list + 1] = {"CRC, MD5, SHA1 and SHA256 of " .. shown,
    function() return util.CRC(text), util.MD5(text), util.SHA1(text), util.SHA256(text) end,
    values(vector[2], vector[3], vector[4], vector[5])}
end
list[#list + 1] = {"a number is hashed as its text",
  function() return util.CRC(123) == util.CRC("123"), util.MD5(1.5) == util.MD5("1.5") end,
  values(true, true)}
list[#list + 1] = {"CRC without text", function() local _ = util.CRC() end,
  raises("bad argument #1 to 'CRC' (string expected, got no value)")}
list[#list + 1] = {"SHA256 of a table", function() local _ = util.SHA256({}) end,
  raises("bad argument #1 to 'SHA256' (string expected, got table)")}
cases.run("hashes", list)

-- The same 93 bytes of text compressed three ways: by the LZMA SDK's
-- encoder (its lzma tool: the size in the header and no end marker), by
-- xz --format=lzma (no size, an end marker), and the latter with its size
-- put in (a size and an end marker).
local text = "Hello, hello, hello! The same words again and again compress well: again and again and again."
local bySdk = bytes("5d001000005d0000000000000000241949986f16028b2547c94db9a168db43a5158858ab8a7c6f" ..
  "115f27d1e4b1a06d4d41e05c60e0283ebb6528e690ff0b10288e75e1c8082000")
local byXz = bytes("5d00008000ffffffffffffffff00241949986f16028b2547c94db9a168db43a5158858ab8a7c6f" ..
  "115f27d1e4b1a06d4d41e05c60e0283ebb6528e690ff0b10288e75e1e9459c7fffeed1e000")
local function withSize(data, size)
  local field = {}
  for i = 0, 7 do
    field[#field + 1] = string.char(math.floor(size / 2 ^ (8 * i)) % 256)
  end
  return data:sub(1, 5) .. table.concat(field) .. data:sub(14)
end
local function withDictionary(data, size)
  local field = {}
  for i = 0, 3 do
    field[#field + 1] = string.char(math.floor(size / 2 ^ (8 * i)) % 256)
  end
  return data:sub(1, 1) .. table.concat(field) .. data:sub(6)
end

-- Bytes that do not repeat: a linear congruential sequence.
local noise = {}
local state = 12345
for i = 1, 4096 do
  state = (state * 1103515245 + 12345) % 2147483648
  noise[i] = string.char(math.floor(state / 65536) % 256)
end
noise = table.concat(noise)

local function roundTrip(data)
  return function()
    local packed = util.Compress(data)
    return util.Decompress(packed) == data, #packed
  end
end

cases.run("util.Compress and util.Decompress", {
  {"the game's header: LZMA's default properties, then the size, little-endian", function()
    local packed = util.Compress(text)
    return packed:byte(1), packed:sub(6, 13) == withSize(bySdk, #text):sub(6, 13)
  end, values(0x5d, true)},
  {"the dictionary: the text's size rounded up to 2^n or 2^n + 2^(n-1), as LZMA's tools write it",
    function()
      return util.Compress(text):sub(2, 5), util.Compress(string.rep("x", 5000)):sub(2, 5),
        util.Compress(string.rep("x", 8193)):sub(2, 5)
    end, values("\0\16\0\0", "\0\24\0\0", "\0\48\0\0")},
  {"a short text round trip", function() return util.Decompress(util.Compress(text)) end, text},
  {"every byte value round trip", function() return util.Decompress(util.Compress(allBytes)) == allBytes end,
    true},
  {"a million repeats become small", function()
    local packed = util.Compress(million)
    return util.Decompress(packed) == million, #packed < 1000
  end, values(true, true)},
  {"bytes that do not repeat round trip", function() return (roundTrip(noise)()) end, true},
  {"the empty text compresses to the empty text", function() return util.Compress("") end, ""},
  {"data of the LZMA SDK's encoder", function() return util.Decompress(bySdk) end, text},
  {"data with an end marker and no size", function() return util.Decompress(byXz) end, text},
  {"data with both an end marker and a size",
    function() return util.Decompress(withSize(byXz, #text)) end, text},
  {"bytes after the data are left alone", function() return util.Decompress(bySdk .. "more") end,
    text},
  {"a dictionary of 4 GiB in the header is not taken",
    function() return util.Decompress(withDictionary(byXz, 2 ^ 32 - 1)) end, text},
  {"maxSize of the text's size", function() return util.Decompress(bySdk, #text) end, text},
  {"Compress without text", function() local _ = util.Compress() end,
    raises("bad argument #1 to 'Compress' (string expected, got no value)")},
  {"Decompress with a maxSize that is not a number", function() local _ = util.Decompress(bySdk, "x") end,
    raises("bad argument #2 to 'Decompress' (number expected, got string)")},
})

-- Each is nil, and none takes the memory its header claims (the fuzzer's
-- limit on one allocation checks that).
local notLzma = {
  {"the empty text", ""},
  {"less than a header", bySdk:sub(1, 12)},
  {"a header alone, its size not 0", bySdk:sub(1, 13)},
  {"text", string.rep("not LZMA at all. ", 4)},
  {"properties past the last (lc, lp and pb out of range)", "\225" .. bySdk:sub(2)},
  {"data cut short", bySdk:sub(1, -6)},
  {"data with its bytes changed", bySdk:sub(1, 20) .. string.rep("\255", 10) .. bySdk:sub(31)},
  {"a size past what the data holds", withSize(bySdk, #text + 1)},
  {"a size of 1 GiB over 58 bytes of data", withSize(bySdk, 2 ^ 30)},
  {"a size of 2^62 bytes", withSize(bySdk, 2 ^ 62)},
  {"no size, and no end marker", bySdk:sub(1, 5) .. string.rep("\255", 8) .. bySdk:sub(14)},
  {"a size smaller than the data's", withSize(bySdk, 5)},
  {"a size past maxSize", bySdk, #text - 1},
  {"no size and more text than maxSize", byXz, 10},
}
list = {}
for _, case in ipairs(notLzma) do
  list[#list + 1] = {"nil for " .. case[1], function() return util.Decompress(case[2], case[3]) end,
    nil}
end
cases.run("util.Decompress of what is not LZMA", list)

cases.finish()
