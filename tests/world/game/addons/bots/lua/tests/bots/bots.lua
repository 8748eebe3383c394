-- Bots on the server, as a project's tests make them: joining through the
-- gamemode, the slots +maxplayers gives, the weapons of lua/weapons/, what
-- a bot says, its command each tick, its death and return, its data, its
-- leaving; and the modules addons build on.
local function expect(got, wanted, what)
  if got ~= wanted then
    error(("%s: expected %s, got %s"):format(what, tostring(wanted), tostring(got)), 2)
  end
end

-- Kicks the bots a case made (their lines written where no one reads them).
local function kick(bots)
  local previous = io.output()
  io.output(assert(io.tmpfile()))
  for _, ply in ipairs(bots) do
    if IsValid(ply) then ply:Kick("done") end
  end
  io.output(previous)
end

return {
  groupName = "bots",
  beforeEach = function(state) state.bots = {} end,
  cases = {
    {name = "joining: the gamemode's PlayerInitialSpawn, then its PlayerSpawn", func = function(state)
      GAMEMODE.PlayerLog = {}
      local ply = player.CreateNextBot("Alpha")
      state.bots[1] = ply
      expect(table.concat(GAMEMODE.PlayerLog, ", "), "PlayerInitialSpawn Alpha, PlayerSpawn Alpha", "order")
      expect(ply:Alive(), true, "alive")
      expect(ply:Health(), 100, "health")
      expect(ply:GetModel(), "models/player/kleiner.mdl", "the base's model, through BaseClass")
      kick(state.bots)
    end},
    {name = "the slots +maxplayers gives, once the bots kicked before are gone", async = true, timeout = 2,
     func = function(state, done, fail)
      -- A timer made by a timer runs in the next frame, after this one's end.
      timer.Simple(0, function() timer.Simple(0, function()
        while true do
          local ply = player.CreateNextBot("Filler")
          if ply == nil then break end
          state.bots[#state.bots + 1] = ply
        end
        local count, last = player.GetCount(), state.bots[#state.bots]:EntIndex()
        kick(state.bots)
        if count ~= 4 or last ~= 4 then fail(("%d players, the last in slot %d"):format(count, last)) else done() end
      end) end)
    end},
    {name = "the weapons of lua/weapons/, in both forms, given at spawn", func = function(state)
      local ply = player.CreateNextBot("Armed")
      state.bots[1] = ply
      local gun = ply:GetActiveWeapon()
      expect(gun:GetClass(), "weapon_fixture", "given by the gamemode")
      expect(gun:Clip1(), 6, "its clip")
      expect(ply:GetAmmoCount("Pistol"), 6, "the rest of its default clip")
      gun:PrimaryAttack()
      expect(gun.Shots, 1, "its own PrimaryAttack")
      expect(gun:Clip1(), 5, "weapon_base's, through BaseClass")
      local folder = weapons.GetStored("weapon_fixture_folder")
      expect(folder.Loaded, "init.lua", "a folder's init.lua")
      expect(folder.Folder, "weapons/weapon_fixture_folder", "its folder")
      expect(weapons.IsBasedOn("weapon_fixture_folder", "weapon_fixture"), true, "its base")
      expect(ply:Give("weapon_fixture_folder"):Clip1(), 6, "the base's clip")
      kick(state.bots)
    end},
    {name = "what a bot says: the hooks', else the gamemode's PlayerSay", func = function(state)
      local ply = player.CreateNextBot("Talker")
      state.bots[1] = ply
      local said = {}
      gameevent.Listen("player_say")
      hook.Add("player_say", "bots", function(data) said[#said + 1] = data.text end)
      hook.Add("PlayerSay", "bots", function(_, text) if text == "shout" then return "SHOUT" end end)
      local previous = io.output()
      io.output(assert(io.tmpfile()))
      ply:Say("hello")
      ply:Say("shout")
      io.output(previous)
      hook.Remove("player_say", "bots")
      hook.Remove("PlayerSay", "bots")
      expect(table.concat(said, ", "), "[fixture] hello, SHOUT", "said")
      kick(state.bots)
    end},
    {name = "each tick's command: what StartCommand sets is the bot's input", async = true, timeout = 3,
     func = function(state, done, fail)
      local ply = player.CreateNextBot("Runner")
      state.bots[1] = ply
      local commands = 0
      hook.Add("StartCommand", "bots", function(who, cmd)
        if who ~= ply then return end
        commands = commands + 1
        cmd:SetButtons(IN_FORWARD)
        cmd:SetForwardMove(400)
      end)
      hook.Add("PlayerTick", "bots", function(who, mv)
        if who ~= ply or commands < 3 then return end
        hook.Remove("StartCommand", "bots")
        hook.Remove("PlayerTick", "bots")
        kick(state.bots)
        if not ply:KeyDown(IN_FORWARD) or mv:GetForwardSpeed() ~= 400 then
          fail("the command's input did not reach the player")
        else
          done()
        end
      end)
    end},
    {name = "a dead bot comes back two seconds later, as the base gamemode has it", async = true, timeout = 5,
     func = function(state, done, fail)
      local ply = player.CreateNextBot("Phoenix")
      state.bots[1] = ply
      ply:Kill()
      local died = CurTime()
      expect(ply:Alive(), false, "dead")
      expect(ply:Deaths(), 1, "its death counted")
      hook.Add("PlayerSpawn", "bots", function(who)
        if who ~= ply then return end
        hook.Remove("PlayerSpawn", "bots")
        local waited = CurTime() - died
        kick(state.bots)
        if math.abs(waited - 2) > 0.05 then fail("back after " .. waited .. " s") else done() end
      end)
    end},
    {name = "player data in the game folder's database", func = function(state)
      local ply = player.CreateNextBot("Keeper")
      state.bots[1] = ply
      expect(ply:SetPData("level", 3), true, "kept")
      expect(ply:GetPData("level"), "3", "read back")
      expect(sql.TableExists("playerpdata"), true, "the table")
      kick(state.bots)
    end},
    {name = "Kick: PlayerDisconnected, then gone at the frame's end", async = true, timeout = 2,
     func = function(state, done, fail)
      local ply = player.CreateNextBot("Leaver")
      local index = ply:EntIndex()
      local disconnected
      hook.Add("PlayerDisconnected", "bots", function(who) disconnected = who == ply end)
      kick({ply})
      hook.Remove("PlayerDisconnected", "bots")
      expect(disconnected, true, "PlayerDisconnected")
      timer.Simple(0, function()
        timer.Simple(0, function()
          if IsValid(ply) or Entity(index) ~= NULL then fail("still there") else done() end
        end)
      end)
    end},
    {name = "duplicator and constraint: a welded pair copied and pasted", func = function()
      local dupe = require("duplicator")
      local a, b = ents.Create("prop_physics"), ents.Create("prop_physics")
      for _, e in ipairs({a, b}) do
        e:SetModel("models/props_c17/oildrum001.mdl")
        e:Spawn()
      end
      expect(IsValid(constraint.Weld(a, b, 0, 0, 0, true)), true, "weld")
      local copy = dupe.Copy(a)
      local made, constraints = dupe.Paste(nil, copy.Entities, copy.Constraints)
      expect(table.Count(made), 2, "pasted")
      expect(#constraints, 1, "its weld")
      expect(constraint.HasConstraints(made[a:EntIndex()]), true, "joined")
      for _, e in pairs(made) do e:Remove() end
      a:Remove()
      b:Remove()
    end},
  },
}
