local expect = SuiteHelpers.expect

return {
  groupName = "settings",
  cases = {
    {name = "a setting's change callbacks, from Lua and the console", func = function()
      local setting, changes = SuiteHelpers.watchedSetting("suite_level", "2", FCVAR_ARCHIVE, "a level", 0, 5)
      setting:SetInt(9)
      RunConsoleCommand("suite_level", "1")
      setting:Revert()
      expect(table.concat(changes, " "), "2>5 5>1 1>2", "changes")
    end},
    {name = "a setting in full", func = function()
      local setting = CreateConVar("suite_full", "0.9", {FCVAR_ARCHIVE, FCVAR_NOTIFY}, "help", 0, 3)
      expect(setting:GetBool(), false, "GetBool of 0.9")
      expect(setting:IsFlagSet(FCVAR_NOTIFY), true, "IsFlagSet")
      expect(setting:GetFlags(), FCVAR_ARCHIVE + FCVAR_NOTIFY, "GetFlags")
      expect(setting:GetHelpText(), "help", "GetHelpText")
      expect(setting:GetMax(), 3, "GetMax")
      expect(tostring(setting), "ConVar [suite_full]", "tostring")
      expect(cvars.Number("suite_full", 7), 0.9, "cvars.Number")
      expect(cvars.String("suite_none", "d"), "d", "cvars.String of none")
    end},
  },
}
