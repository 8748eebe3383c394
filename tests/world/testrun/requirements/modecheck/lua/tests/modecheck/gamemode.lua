-- A gamemode project's checks, in a requirement of its own.
return {
  groupName = "gamemode",
  cases = {
    {name = "the gamemode in gamemodes/, named by its info file", func = function()
      assert(GAMEMODE.FolderName == "fixturemode", GAMEMODE.FolderName)
      assert(GAMEMODE.Loaded, "init.lua did not run")
      assert(file.Exists("gamemodes/fixturemode/fixturemode.txt", "MOD"), "info file")
    end},
  },
}
