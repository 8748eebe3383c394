-- Player data in the sql database, in two runs on the same folder
-- (check_pdata.cmake): "first" keeps it, "second" reads what the first
-- kept, for the bot in the same slot.
local cases = require("cases")
local values = cases.values
local run = arg[1]

local keeper = player.CreateNextBot("Keeper")

if run == "second" then
  cases.run("player data, the next run", {
    {"what the run before kept", function()
      return keeper:GetPData("score"), keeper:GetPData("quote"), keeper:GetPData("gone", "absent")
    end, values("42", "it's", "absent")},
    {"by SteamID64, with no player there", function()
      return util.GetPData(keeper:SteamID64(), "score"), util.GetPData("90071996842377299", "score", "none")
    end, values("42", "none")},
    {"in the table the game keeps it in", function()
      return sql.QueryValue("SELECT value FROM playerpdata WHERE infoid = "
        .. sql.SQLStr(keeper:SteamID64() .. "[score]"))
    end, "42"},
  })
  cases.finish()
  return
end
assert(run == "first", "usage: pdata.lua first|second")

cases.run("player data, the first run", {
  {"nothing kept yet: the default", function() return keeper:GetPData("score", "none") end, "none"},
  {"SetPData keeps text, GetPData gives it", function()
    local kept = keeper:SetPData("score", 42)
    keeper:SetPData("quote", "it's")
    return kept, keeper:GetPData("score"), keeper:GetPData("quote")
  end, values(true, "42", "it's")},
  {"RemovePData", function()
    keeper:SetPData("gone", 1)
    keeper:RemovePData("gone")
    return keeper:GetPData("gone")
  end, nil},
  {"another bot keeps its own", function()
    local other = player.CreateNextBot("Other")
    other:SetPData("score", 7)
    return keeper:GetPData("score"), other:GetPData("score")
  end, values("42", "7")},
})
cases.finish()
