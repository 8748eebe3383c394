-- Writes the number of bytes given on the command line into a block of 16,
-- then adds the second number to the largest int.
require("overflow")
writeBytes(tonumber(arg[1]))
print("wrote " .. arg[1] .. " bytes")
print(addToLargest(tonumber(arg[2])))
