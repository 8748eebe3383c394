local expect = SuiteHelpers.expect

return {
  groupName = "loading",
  cases = {
    {name = "the helpers after the failing one loaded, and the autorun file went on", func = function()
      expect(SUITE_HELPERS_LOADED, true, "the autorun file's end")
      expect(isfunction(SuiteHelpers.watchedSetting), true, "the next helper")
      expect(SuiteHelpers.effectsStarted, true, "the failing helper, up to its error")
      expect(SuiteHelpers.effectsDone, nil, "the failing helper, past its error")
    end},
    {name = "include of a failing file returns nothing and the case goes on", func = function()
      expect(select("#", include("suite/helpers/effects.lua")), 0, "include's results")
      expect(pcall(include, "suite/helpers/effects.lua"), true, "through pcall")
    end},
    {name = "a class on a base class, in the game's habit", func = function()
      baseclass.Set("suite_base", {Describe = function() return "base" end})
      local class = include("suite/class.lua")
      expect(class.Describe(), "base, then derived", "BaseClass")
    end},
    {name = "lists and the gamemode", func = function()
      list.Set("SuiteThings", "crate", {weight = 5})
      list.Add("SuiteThings", "barrel")
      expect(list.Get("SuiteThings").crate.weight, 5, "Get")
      expect(list.HasEntry("SuiteThings", "crate"), true, "HasEntry")
      expect(list.Contains("SuiteThings", "barrel"), true, "Contains")
      expect(gmod.GetGamemode(), GAMEMODE, "GetGamemode")
      expect(#engine.GetAddons(), 0, "GetAddons")
    end},
  },
}
