-- Settings: CreateConVar and the ConVar object (a typed value of the game's
-- ConVar type), GetConVar, ConVarExists, GetConVarNumber, GetConVarString,
-- and the FCVAR_ flags with the engine's values. Names are looked up as the
-- engine does, without regard to case; each keeps the name it was made with.
-- A setting holds text: its number is the number the text starts with, 0
-- if none (as C's atof reads it), so "true" is 0.
--
-- world.findSetting(name)        the ConVar named so, or nil
-- world.setFromCommandLine(name, value) sets a setting from the command line:
--                                now if it exists, else when it is created
-- world.isCommand(name)          (made by concommand.lua) whether a command
--                                takes that name
-- world.settingChanged(name, old, new) (made by cvars.lua) runs the change
--                                callbacks of a setting whose value changed
-- world.followServer()           on a client beside a server: each
--                                FCVAR_REPLICATED setting takes the server's
--                                value, which it cannot be set from here
--
-- Between the realms: the server's FCVAR_REPLICATED settings carry their
-- value to the client, a client's FCVAR_USERINFO settings theirs to the
-- server (ply:GetInfo).
local world = ...

local needNumber, needString = world.needNumber, world.needString

FCVAR_NONE = 0
FCVAR_UNREGISTERED = 1
FCVAR_DEVELOPMENTONLY = 2
FCVAR_GAMEDLL = 4
FCVAR_CLIENTDLL = 8
FCVAR_HIDDEN = 16
FCVAR_PROTECTED = 32
FCVAR_SPONLY = 64
FCVAR_ARCHIVE = 128
FCVAR_NOTIFY = 256
FCVAR_USERINFO = 512
FCVAR_PRINTABLEONLY = 1024
FCVAR_UNLOGGED = 2048
FCVAR_NEVER_AS_STRING = 4096
FCVAR_REPLICATED = 8192
FCVAR_CHEAT = 16384
FCVAR_DEMO = 65536
FCVAR_DONTRECORD = 131072
FCVAR_LUA_CLIENT = 262144
FCVAR_LUA_SERVER = 524288
FCVAR_RELOAD_MATERIALS = 1048576
FCVAR_RELOAD_TEXTURES = 2097152
FCVAR_NOT_CONNECTED = 4194304
FCVAR_MATERIAL_SYSTEM_THREAD = 8388608
FCVAR_ARCHIVE_XBOX = 16777216
FCVAR_ACCESSIBLE_FROM_THREADS = 33554432
FCVAR_SERVER_CAN_EXECUTE = 268435456
FCVAR_SERVER_CANNOT_QUERY = 536870912
FCVAR_CLIENTCMD_CAN_EXECUTE = 1073741824

local settings = {}       -- by the name in lower case: the ConVar
local records = {}        -- by ConVar: {name, value, default, help, flags, min, max}
local commandLine = {}    -- by the name in lower case: the value given on the command line
local newConVar = world.typedValueMaker("ConVar")
local meta = FindMetaTable("ConVar")
meta.__index = meta

local function numberOf(text)
  local prefix = text:match("^%s*([-+]?%d*%.?%d*[eE][-+]?%d+)") or text:match("^%s*([-+]?%d*%.?%d*)")
  return tonumber(prefix) or 0
end

local function numberText(n)
  return string.format("%.14g", n)
end

local function recordOf(convar, method)
  local record = records[convar]
  if record == nil then
    world.argumentError(1, method, "ConVar", convar)
  end
  return record
end

-- Text kept inside the bounds: a value outside is the bound.
local function bounded(record, text)
  local n = numberOf(text)
  if record.min and n < record.min then
    return numberText(record.min)
  elseif record.max and n > record.max then
    return numberText(record.max)
  end
  return text
end

-- A new value, from Lua or the console: the change callbacks run when it
-- differs from the old one.
local network = world.network
local clientOfServer = world.twoRealms and not world.server

local function hasFlag(record, flag)
  return bit.band(record.flags, flag) ~= 0
end

local function publish(record)
  if world.server and hasFlag(record, FCVAR_REPLICATED) then
    network.setReplicated(record.name, record.value)
  elseif clientOfServer and hasFlag(record, FCVAR_USERINFO) then
    network.setUserInfo(record.name, record.value)
  end
end

local function changeTo(record, new)
  local old = record.value
  record.value = new
  publish(record)
  if new ~= old then world.settingChanged(record.name, old, new) end
end

local function setValue(record, text)
  if clientOfServer and hasFlag(record, FCVAR_REPLICATED) then
    MsgN("Can't change replicated ConVar ", record.name,
      " from console of client, only the server operator can change its value")
    return
  end
  changeTo(record, bounded(record, text))
end

function world.followServer()
  for _, record in pairs(records) do
    if hasFlag(record, FCVAR_REPLICATED) then
      local value = network.replicated(record.name)
      if value ~= nil and value ~= record.value then changeTo(record, value) end
    end
  end
end

function world.findSetting(name)
  return settings[name:lower()]
end

function world.setFromCommandLine(name, value)
  local key = name:lower()
  commandLine[key] = value
  local convar = settings[key]
  if convar then
    setValue(records[convar], value)
  end
end

local function flagsOf(flags)
  if flags == nil then
    return 0
  elseif type(flags) == "table" then
    local all = 0
    for i, flag in ipairs(flags) do
      if tonumber(flag) == nil then
        error(string.format("bad argument #3 to 'CreateConVar' (flag %d is a %s, not a number)",
          i, type(flag)), 3)
      end
      all = bit.bor(all, tonumber(flag))
    end
    return all
  elseif tonumber(flags) ~= nil then
    return tonumber(flags)
  end
  world.argumentError(3, "CreateConVar", "number or table of numbers", flags)
end

local function optionalNumber(value, number)
  if value == nil then return nil end
  return needNumber(value, number, "CreateConVar")
end

-- An existing name gives the existing setting, as it is.
function CreateConVar(name, default, flags, help, min, max)
  name = needString(name, 1, "CreateConVar")
  if name == "" then
    world.argumentError(1, "CreateConVar", "non-empty string", name)
  end
  local key = name:lower()
  if settings[key] then
    return settings[key]
  end
  if world.isCommand(key) then
    error(string.format("CreateConVar: '%s' is the name of a command", name), 2)
  end
  if type(default) == "number" then
    default = numberText(default)
  elseif type(default) ~= "string" then
    world.argumentError(2, "CreateConVar", "string", default)
  end
  if help ~= nil then help = needString(help, 4, "CreateConVar") end
  local record = {name = name, value = default, default = default, help = help or "",
    flags = flagsOf(flags), min = optionalNumber(min, 5), max = optionalNumber(max, 6)}
  -- Its first value, not a change.
  if commandLine[key] then
    record.value = bounded(record, commandLine[key])
  end
  if clientOfServer and hasFlag(record, FCVAR_REPLICATED) then
    record.value = network.replicated(key) or record.value
  end
  local convar = newConVar()
  records[convar] = record
  settings[key] = convar
  publish(record)
  return convar
end

local function needName(name, function_name)
  return needString(name, 1, function_name):lower()
end

function GetConVar(name)
  return settings[needName(name, "GetConVar")]
end

function ConVarExists(name)
  return settings[needName(name, "ConVarExists")] ~= nil
end

function GetConVarNumber(name)
  local convar = settings[needName(name, "GetConVarNumber")]
  return convar and numberOf(records[convar].value) or 0
end

function GetConVarString(name)
  local convar = settings[needName(name, "GetConVarString")]
  return convar and records[convar].value or ""
end

function meta:GetString()
  return recordOf(self, "GetString").value
end

function meta:GetFloat()
  return numberOf(recordOf(self, "GetFloat").value)
end

-- The engine's integer: the number without its fraction.
function meta:GetInt()
  local n = numberOf(recordOf(self, "GetInt").value)
  return n >= 0 and math.floor(n) or math.ceil(n)
end

function meta:GetBool()
  recordOf(self, "GetBool")
  return self:GetInt() ~= 0
end

function meta:GetDefault() return recordOf(self, "GetDefault").default end
function meta:GetName() return recordOf(self, "GetName").name end
function meta:GetHelpText() return recordOf(self, "GetHelpText").help end
function meta:GetMin() return recordOf(self, "GetMin").min end
function meta:GetMax() return recordOf(self, "GetMax").max end
function meta:GetFlags() return recordOf(self, "GetFlags").flags end

function meta:IsFlagSet(flag)
  return bit.band(recordOf(self, "IsFlagSet").flags, needNumber(flag, 1, "IsFlagSet")) ~= 0
end

function meta:SetString(value)
  local record = recordOf(self, "SetString")
  setValue(record, needString(value, 1, "SetString"))
end

function meta:SetFloat(value)
  local record = recordOf(self, "SetFloat")
  setValue(record, numberText(needNumber(value, 1, "SetFloat")))
end

function meta:SetInt(value)
  local record = recordOf(self, "SetInt")
  value = needNumber(value, 1, "SetInt")
  setValue(record, numberText(value >= 0 and math.floor(value) or math.ceil(value)))
end

function meta:SetBool(value)
  setValue(recordOf(self, "SetBool"), value and "1" or "0")
end

function meta:Revert()
  local record = recordOf(self, "Revert")
  setValue(record, record.default)
end

function meta:__tostring()
  return "ConVar [" .. recordOf(self, "tostring").name .. "]"
end

-- The server's own command line, before any script runs.
for _, pair in ipairs(world.commandLine) do
  world.setFromCommandLine(pair[1], pair[2])
end
