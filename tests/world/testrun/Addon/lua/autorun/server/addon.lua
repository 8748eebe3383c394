-- The settings the suite reads; addon_NAME 1 turns on a case of toggles.lua.
CreateConVar("addon_level", "1")
CreateConVar("addon_word", "")
for _, name in ipairs({"fail", "broken", "quit", "hang", "wait"}) do
  CreateConVar("addon_" .. name, "0")
end
CreateConVar("addon_client_fail", "0", FCVAR_REPLICATED)
CreateConVar("addon_client_hang", "0", FCVAR_REPLICATED)
ADDON_LOADED = debug.getinfo(1, "S").source
