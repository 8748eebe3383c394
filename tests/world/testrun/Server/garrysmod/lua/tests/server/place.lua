-- A project holding garrysmod/: that folder is the game folder.
local failing = CreateConVar("server_fail", "0"):GetBool()
return {
  groupName = "server",
  cases = {
    {name = "garrysmod/ is the game folder", func = function()
      assert(debug.getinfo(1, "S").source == "@lua/tests/server/place.lua")
      assert(INNER_LOADED == "@addons/inner/lua/autorun/inner.lua", tostring(INNER_LOADED))
      assert(GAMEMODE.FolderName == "servermode" and GAMEMODE.Loaded)
      assert(not file.Exists("README.md", "MOD"), "the project's root is not the game folder")
    end},
    {name = "fails with server_fail 1", func = function()
      assert(not failing, "failing on purpose")
    end},
  },
}
