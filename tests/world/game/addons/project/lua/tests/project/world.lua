-- The world a project's tests run in, as a game server gives it.
local function expect(got, wanted, what)
  if got ~= wanted then
    error(("%s: expected %s, got %s"):format(what, tostring(wanted), tostring(got)), 2)
  end
end

return {
  groupName = "world",
  beforeEach = function(state) state.started = CurTime() end,
  cases = {
    {name = "autorun files in name order per folder, across lua/ and the addons", func = function()
      expect(table.concat(AUTORUN_ORDER, " "), "@addons/project/lua/autorun/a_project.lua "
        .. "@lua/autorun/b_base.lua @lua/autorun/server/z_server.lua", "order")
    end},
    {name = "the realm and the game as a headless dedicated server has them", func = function()
      expect(SERVER, true, "SERVER")
      expect(CLIENT, false, "CLIENT")
      expect(MENU_DLL, false, "MENU_DLL")
      expect(BRANCH, "unknown", "BRANCH")
      expect(isnumber(VERSION), true, "VERSION")
      expect(VERSIONSTR:match("^%d+%.%d+%.%d+$") ~= nil, true, "VERSIONSTR")
      expect(game.GetMap(), "gm_flatgrass", "+map")
      expect(game.MaxPlayers(), 4, "+maxplayers")
      expect(game.IsDedicated(), true, "IsDedicated")
      expect(game.SinglePlayer(), false, "SinglePlayer")
    end},
    {name = "the gamemode, its start-up hooks and its fall-back", func = function()
      expect(GAMEMODE.FolderName, "fixture", "folder")
      expect(GAMEMODE.Name, "Fixture", "name (from shared.lua, included next to init.lua)")
      expect(engine.ActiveGamemode(), "fixture", "ActiveGamemode")
      expect(table.concat(GAMEMODE.StartedHooks, " "), "Initialize InitPostEntity", "hooks")
      local who, x = hook.Run("FixtureQuestion", 5)
      expect(who, "gamemode", "fall-back")
      expect(x, 5, "fall-back's value")
      local derived = baseclass.Get("gamemode_fixture_base")
      expect(GAMEMODE.BaseClass, derived, "DeriveGamemode's BaseClass")
      expect(GAMEMODE:FixtureInherited(), "from fixture", "a function of the gamemode derived from")
      expect(derived.BaseClass, gamemode.Get("base"), "its own BaseClass")
      expect(GAMEMODE.PlayerDeath, gamemode.Get("base").PlayerDeath, "the base's, through both")
    end},
    {name = "include and require along the search path, with the game's chunk names", func = function()
      expect(PROJECT_SHARED.loadedAs, "@addons/project/lua/project/shared.lua", "include")
      expect(require("fixturemod").source, "@lua/includes/modules/fixturemod.lua", "require")
      expect(debug.getinfo(1, "S").source, "@addons/project/lua/tests/project/world.lua", "own name")
    end},
    {name = "the gamemodes with their info files, no Workshop addons, the running gamemode", func = function()
      local seen = {}
      for _, gamemode in ipairs(engine.GetGamemodes()) do
        seen[#seen + 1] = ("%s/%s/%s/%s/%s"):format(gamemode.name, gamemode.title, gamemode.maps,
          tostring(gamemode.menusystem), tostring(gamemode.workshopid))
      end
      expect(table.concat(seen, " "), "fixture/Fixture/^gm_|^fixture_/true/1234 "
        .. "other/Other, from an addon//false/0", "GetGamemodes")
      expect(#engine.GetAddons(), 0, "GetAddons")
      expect(gmod.GetGamemode(), GAMEMODE, "GetGamemode")
      expect(baseclass.Get("gamemode_fixture"), GAMEMODE, "the gamemode's base class")
    end},
    {name = "CompileString and RunString", func = function()
      expect(CompileString("return 1 +", "broken", false):match("broken") ~= nil, true, "error text")
      expect(CompileString("return 6 * 7", "fine")(), 42, "compiled")
      RunString("PROJECT_RAN = true", "run")
      expect(PROJECT_RAN, true, "RunString")
    end},
    {name = "the command line: settings made later, commands after start-up", func = function()
      expect(CreateConVar("project_level", "1"):GetInt(), 7, "+project_level 7")
      expect(PROJECT_MARK, "hello", "+project_mark hello")
    end},
    {name = "reading along the search paths", func = function()
      expect(file.Exists("project/shared.lua", "LUA"), true, "LUA")
      expect(file.Read("addons/project/addon.txt", "GAME") ~= nil, true, "GAME")
      expect(file.Read("addon.txt", "GAME") ~= nil, true, "GAME: an addon's root")
      expect(file.Exists("addons", "MOD"), true, "MOD")
      expect(file.IsDir("tests/project", "LUA"), true, "IsDir")
      local files, folders = file.Find("autorun/*", "LUA")
      expect(table.concat(files, " "), "a_project.lua b_base.lua minitest.lua", "Find's files")
      expect(table.concat(folders, " "), "server", "Find's folders")
    end},
    {name = "nothing outside the game folder, writes only in data/", func = function()
      for _, name in ipairs({"../../../../../etc/hostname", "..", "a/../../x", "C:/Windows/win.ini",
                             "/etc/hostname"}) do
        expect(file.Read(name, "GAME"), nil, "Read " .. name)
        expect(file.Exists(name .. "/x", "MOD"), false, "Exists " .. name)
      end
      file.CreateDir("project/sub")
      file.Write("project/sub/out.txt", "one\n")
      file.Append("project/sub/out.txt", "two\n")
      expect(file.Read("project/sub/out.txt", "DATA"), "one\ntwo\n", "written")
      expect(file.Size("project/sub/out.txt", "DATA"), 8, "Size")
      expect(file.Time("project/sub/out.txt", "DATA") > 0, true, "Time")
      local f = file.Open("project/sub/out.txt", "rb", "DATA")
      expect(f:ReadLine(), "one\n", "ReadLine")
      expect(f:Tell(), 4, "Tell")
      expect(f:Read(3), "two", "Read")
      f:Seek(8)
      expect(f:EndOfFile(), true, "EndOfFile")
      f:Close()
      expect(file.Open("lua/x.txt", "wb", "GAME"), nil, "writing outside DATA")
      expect(file.Delete("project/sub/out.txt"), true, "Delete")
      expect(file.Exists("project/sub/out.txt", "DATA"), false, "deleted")
    end},
    {name = "a timer in an async case", async = true, timeout = 2, func = function(state, done)
      timer.Simple(0.1, function()
        if CurTime() - state.started >= 0.1 then done() end
      end)
    end},
    {name = "a module that finishes on a thread, polled from Think", async = true, timeout = 5,
     func = function(_, done, fail)
      require("worker")
      worker.start(50, "from the thread")
      hook.Add("Think", "project_worker", function()
        local result = worker.poll()
        if result == nil then return end
        hook.Remove("Think", "project_worker")
        if result == "from the thread" then done() else fail(result) end
      end)
    end},
  },
}
