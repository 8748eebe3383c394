-- Writes the number of bytes given on the command line into a block of 16.
require("overflow")
writeBytes(tonumber(arg[1]))
print("wrote " .. arg[1] .. " bytes")
