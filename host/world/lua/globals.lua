-- The realm and the game's identity, as a headless dedicated server has them.
local world = ...

SERVER = world.server
CLIENT = not world.server
MENU_DLL = false

-- The default branch's name, and the version of the game this world follows.
BRANCH = "unknown"
VERSION = 241029
VERSIONSTR = "2024.10.29"
