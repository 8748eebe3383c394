-- Loads the vesk module and calls its function the way a game script would.
require("vesk")

local result = TestFunction(1, 2)
print("TestFunction(1, 2) returned " .. tostring(result))
print("is it the environment table? " .. tostring(rawequal(result, getfenv(TestFunction))))

local ok, message = pcall(function() TestFunction(1, "two") end)
print("TestFunction(1, \"two\") failed as expected: " .. tostring(not ok))
print("  " .. message)
