include("shared.lua")
error("cl_init.lua is the client's: a server does not run it")
