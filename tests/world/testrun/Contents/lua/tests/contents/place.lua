-- A project holding a server folder's contents is the game folder.
return {
  groupName = "contents",
  cases = {
    {name = "its lua/, addons/ and gamemodes/ are the game folder's", func = function()
      assert(debug.getinfo(1, "S").source == "@lua/tests/contents/place.lua")
      assert(EXTRA_LOADED == "@addons/extra/lua/autorun/extra.lua", tostring(EXTRA_LOADED))
      assert(GAMEMODE.FolderName == "contentsmode" and GAMEMODE.Loaded)
    end},
  },
}
