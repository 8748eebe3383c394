-- system: the machine as a dedicated server sees it. The OS is the one the
-- host was built for (Windows under Wine too); a server has no window, no
-- focus and no Steam user, so no country.

local platform = jit.os
local floor, time = math.floor, os.time

system = {}

function system.IsWindows() return platform == "Windows" end
function system.IsLinux() return platform == "Linux" end
function system.IsOSX() return platform == "OSX" end
function system.IsWindowed() return false end
function system.HasFocus() return false end
function system.GetCountry() return "" end

-- Whole seconds since the server started; Steam's time, since the epoch.
function system.AppTime() return floor(SysTime()) end
function system.UpTime() return floor(SysTime()) end
function system.SteamTime() return time() end
