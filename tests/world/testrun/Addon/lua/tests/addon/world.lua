-- The game folder the test run lays out for an addon.
local function expect(got, wanted, what)
  if got ~= wanted then
    error(("%s: expected %s, got %s"):format(what, tostring(wanted), tostring(got)), 2)
  end
end

return {
  groupName = "the test run's game folder",
  cases = {
    {name = "the addon in addons/, by its folder's name in lower case", func = function()
      expect(ADDON_LOADED, "@addons/addon/lua/autorun/server/addon.lua", "autorun")
      expect(debug.getinfo(1, "S").source, "@addons/addon/lua/tests/addon/world.lua", "own name")
      expect(file.Exists("addons/gluatest/lua/autorun/minitest.lua", "MOD"), true, "framework")
    end},
    {name = "the requirement in addons/, by its name in lower case", func = function()
      expect(HELPER_LOADED, "@addons/helper/lua/autorun/helper.lua", "autorun")
      expect(include("helper/lib.lua").answer, 42, "include")
    end},
    {name = "gluatest_custom.cfg's settings, the command line's after them", func = function()
      expect(GetConVar("addon_level"):GetInt(), 5, "addon_level")
      expect(GetConVar("addon_word"):GetString(), "cli", "addon_word")
    end},
    {name = "the server as the game's CI starts it", func = function()
      expect(SERVER, true, "SERVER")
      expect(game.MaxPlayers(), 12, "maxplayers")
      expect(game.GetMap(), "gm_construct", "map")
      expect(engine.ActiveGamemode(), "sandbox", "gamemode")
    end},
    {name = "writes go to the game folder's data/", func = function()
      file.Write("addon.txt", "written")
      expect(file.Read("addon.txt", "DATA"), "written", "data")
    end},
    {name = "left for later", skip = true, func = function() error("ran") end},
  },
}
