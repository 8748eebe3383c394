-- An addon's entities on the server: its scripted entities loaded from
-- lua/entities/ in both forms and the gamemode's, spawned, thinking over
-- frames, damaged, removed at the end of the frame.
local function expect(got, wanted, what)
  if got ~= wanted then
    error(("%s: expected %s, got %s"):format(what, tostring(wanted), tostring(got)), 2)
  end
end

return {
  groupName = "entities",
  beforeEach = function(state) state.made = {} end,
  cases = {
    {name = "the scripted entities of lua/entities/ and of the gamemode", func = function()
      expect(scripted_ents.GetStored("fixture_counter").t.PrintName, "Counter", "a file")
      expect(scripted_ents.GetStored("fixture_crate").Base, "base_gmodentity", "a folder's init.lua")
      expect(scripted_ents.GetStored("fixture_crate").t.Folder, "entities/fixture_crate", "its folder")
      expect(scripted_ents.GetStored("fixture_marker").t.Loaded,
        "@addons/entities/lua/entities/fixture_marker/shared.lua", "a folder's shared.lua alone")
      expect(scripted_ents.GetType("fixture_marker"), "point", "its type")
      expect(scripted_ents.GetStored("fixture_gm_thing").t.Gamemode, "fixture", "the gamemode's, after it")
      expect(list.Get("SpawnableEntities").fixture_crate.PrintName, "Crate", "spawnable")
    end},
    {name = "a spawned crate: Initialize, its base, its physics", func = function()
      local crate = ents.Create("fixture_crate")
      crate:SetPos(Vector(0, 0, 64))
      crate:Spawn()
      expect(crate.physics, true, "PhysicsInit")
      expect(IsValid(crate:GetPhysicsObject()), true, "physics object")
      expect(crate:GetOverlayText(), "a crate", "base_gmodentity through BaseClass")
      expect(crate.BaseClass.ClassName, "base_gmodentity", "BaseClass")
      expect(crate:IsScripted(), true, "scripted")
      expect(#ents.FindByClass("fixture_*"), 1, "found by class")
      expect(ents.FindInSphere(Vector(0, 0, 60), 5)[1], crate, "found in a sphere")
      crate:Remove()
    end},
    {name = "Think paced by NextThink", async = true, timeout = 3, func = function(_, done, fail)
      local counter = ents.Create("fixture_counter")
      counter:Spawn()
      local started = engine.TickCount()
      hook.Add("Tick", "entities_counter", function()
        if counter:GetCount() < 3 then return end
        hook.Remove("Tick", "entities_counter")
        local ticks = counter.ticks
        counter:Remove()
        -- Spawned in a Tick hook, it thinks in that frame; in a timer, in the next.
        if ticks[1] - started > 1 or ticks[2] ~= ticks[1] + 3 or ticks[3] ~= ticks[2] + 3 then
          fail(("thought at %s, started at %d"):format(table.concat(ticks, " "), started))
        else
          done()
        end
      end)
    end},
    {name = "removed at the end of the frame, its hooks at once", async = true, timeout = 2,
     func = function(_, done, fail)
      local crate = ents.Create("fixture_crate")
      crate:Spawn()
      local index = crate:EntIndex()
      local hooked
      hook.Add("EntityRemoved", "entities_removed", function(e) if e == crate then hooked = IsValid(e) end end)
      crate:Remove()
      hook.Remove("EntityRemoved", "entities_removed")
      expect(FIXTURE_REMOVED[#FIXTURE_REMOVED], index, "OnRemove")
      expect(hooked, true, "EntityRemoved, the entity still valid")
      expect(IsValid(crate), true, "valid to the end of the frame")
      timer.Simple(0, function()
        if IsValid(crate) or Entity(index) ~= NULL then fail("still there on the next frame") else done() end
      end)
    end},
    {name = "damage through the hook, to death", func = function()
      local prop = ents.Create("prop_physics")
      prop:SetHealth(20)
      local seen = 0
      hook.Add("EntityTakeDamage", "entities_damage", function(target) if target == prop then seen = seen + 1 end end)
      prop:TakeDamage(5, game.GetWorld())
      expect(prop:Health(), 15, "health")
      prop:TakeDamage(15)
      hook.Remove("EntityTakeDamage", "entities_damage")
      expect(seen, 2, "EntityTakeDamage")
      expect(prop:IsMarkedForDeletion(), true, "killed")
    end},
    {name = "networked variables with their defaults", func = function()
      local prop = ents.Create("prop_physics")
      prop:SetNWString("owner", "bot")
      expect(prop:GetNWString("owner"), "bot", "set")
      expect(prop:GetNWInt("none", 7), 7, "default given")
      expect(prop:GetNW2Bool("none"), false, "the kind's default")
      expect(BuildNetworkedVarsTable()[prop].owner, "bot", "BuildNetworkedVarsTable")
      prop:Remove()
    end},
  },
}
