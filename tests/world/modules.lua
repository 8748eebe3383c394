-- The game's modules that addons build on, along their main paths:
-- duplicator, constraint, undo, cleanup, numpad, player_manager, resource,
-- and the surface properties.
local cases = require("cases")
local values, holds = cases.values, cases.holds
local world = debug.getregistry()["vesk.world"]

local function quietly(func) return cases.output(func) end

local function reset()
  quietly(function()
    for _, ply in ipairs(player.GetAll()) do ply:Kick() end
  end)
  world.deleteRemovedEntities()
end

-- A prop with a physics object, at pos.
local function prop(pos)
  local e = ents.Create("prop_physics")
  e:SetModel("models/props_c17/oildrum001.mdl")
  e:SetPos(pos or Vector())
  e:Spawn()
  return e
end

cases.run("the modules by require", {
  {"require gives the module the game loaded already", function()
    local same = {}
    for _, name in ipairs({"duplicator", "constraint", "undo", "cleanup", "numpad", "player_manager",
        "weapons"}) do
      same[#same + 1] = require(name) == _G[name] and name or "not " .. name
    end
    return same
  end, {"duplicator", "constraint", "undo", "cleanup", "numpad", "player_manager", "weapons"}},
})

cases.run("constraint", {
  {"Weld: a phys_constraint recorded on both entities", function()
    local a, b = prop(), prop(Vector(50, 0, 0))
    local weld = constraint.Weld(a, b, 0, 0, 0, true)
    local t = constraint.GetTable(a)[1]
    return weld:GetClass(), #a.Constraints, #b.Constraints, t.Type, t.Constraint == weld,
      t.Entity[1].Index == a:EntIndex(), t.Entity[2].Entity == b, t.nocollide,
      constraint.HasConstraints(b)
  end, values("phys_constraint", 1, 1, "Weld", true, true, true, true, true)},
  {"what cannot be joined: an entity with itself, one with no physics, nothing", function()
    local a = prop()
    return constraint.Weld(a, a, 0, 0), constraint.Weld(a, ents.Create("prop_physics"), 0, 0),
      constraint.Weld(a, nil, 0, 0), constraint.CanConstrain(game.GetWorld(), 0), constraint.CanConstrain(a, 0)
  end, values(false, false, false, true, true)},
  {"Rope: the constraint and its rope; none drawn with no width", function()
    local a, b = prop(), prop()
    local con, rope = constraint.Rope(a, b, 0, 0, Vector(), Vector(), 100, 10, 0, 2, "cable/rope", false)
    local _, none = constraint.Rope(a, b, 0, 0, Vector(), Vector(), 100, 0, 0, 0, "cable/rope", false)
    return con:GetClass(), rope:GetClass(), con:GetTable().length, none
  end, values("phys_lengthconstraint", "keyframe_rope", 100, nil)},
  {"Find, FindConstraint(s), FindConstraintEntity", function()
    local a, b = prop(), prop()
    local weld = constraint.Weld(a, b, 0, 0)
    constraint.NoCollide(a, b, 0, 0)
    return constraint.Find(b, a, "Weld", 0, 0) == weld, constraint.Find(a, b, "Rope", 0, 0),
      constraint.FindConstraint(a, "NoCollide").Type, #constraint.FindConstraints(a, "Weld"),
      constraint.FindConstraintEntity(a, "Weld") == weld, constraint.FindConstraintEntity(a, "Axis") == NULL
  end, values(true, nil, "NoCollide", 1, true, true)},
  {"GetAllConstrainedEntities through a chain, not the world", function()
    local a, b, c = prop(), prop(), prop()
    constraint.Weld(a, b, 0, 0)
    constraint.Rope(b, c, 0, 0, Vector(), Vector(), 10, 0, 0, 1)
    constraint.Weld(c, game.GetWorld(), 0, 0)
    local found = constraint.GetAllConstrainedEntities(a)
    return table.Count(found), found[c] == c, found[game.GetWorld()]
  end, values(3, true, nil)},
  {"a constraint goes with either entity; RemoveConstraints and RemoveAll", function()
    local a, b, c = prop(), prop(), prop()
    local weld = constraint.Weld(a, b, 0, 0)
    local ropeCon = constraint.Rope(a, c, 0, 0, Vector(), Vector(), 10, 0, 0, 1)
    constraint.Elastic(a, c, 0, 0, Vector(), Vector(), 100, 0, 0, "cable/rope", 1, false)
    b:Remove()
    local gone = weld:IsMarkedForDeletion()
    local removed, count = constraint.RemoveConstraints(a, "Rope")
    local all, rest = constraint.RemoveAll(a)
    return gone, removed, count, ropeCon:IsMarkedForDeletion(), all, rest, constraint.HasConstraints(a)
  end, values(true, true, 1, true, true, 1, false)},
  {"Keepupright of one entity; a static anchor point", function()
    local a = prop()
    local keep = constraint.Keepupright(a, Angle(), 0, 999)
    local anchor, phys, bone, lpos = constraint.CreateStaticAnchorPoint(Vector(1, 2, 3))
    return keep:GetClass(), constraint.FindConstraint(a, "Keepupright").Entity[1].Entity == a,
      anchor:GetPos(), phys:IsMotionEnabled(), bone, lpos
  end, values("phys_keepupright", true, Vector(1, 2, 3), false, 0, Vector(0, 0, 0))},
})

cases.run("duplicator", {
  {"IsAllowed: props, a class Allowed, a scripted class unless it refuses", function()
    scripted_ents.Register({Type = "anim"}, "dupe_allowed")
    scripted_ents.Register({Type = "anim", DisableDuplicator = true}, "dupe_refused")
    duplicator.Allow("dupe_engine_class")
    return duplicator.IsAllowed("prop_physics"), duplicator.IsAllowed("dupe_engine_class"),
      duplicator.IsAllowed("dupe_allowed"), duplicator.IsAllowed("dupe_refused"),
      duplicator.IsAllowed("no_such_class")
  end, values(true, true, true, false, false)},
  {"CopyEntTable: the entity's own fields and its place, class, model and physics", function()
    local e = prop(Vector(5, 6, 7))
    e.Mine = {deep = 1}
    e:GetPhysicsObject():EnableMotion(false)
    local data = duplicator.CopyEntTable(e)
    data.Mine.deep = 2
    return data.Class, data.Model, data.Pos, data.PhysicsObjects[0].Frozen, e.Mine.deep
  end, values("prop_physics", "models/props_c17/oildrum001.mdl", Vector(5, 6, 7), true, 1)},
  {"a class's own function, with the data's keys it registered", function()
    local got
    duplicator.RegisterEntityClass("dupe_made", function(ply, pos, model, data)
      got = {ply, pos, model, data.Extra}
      local e = ents.Create("dupe_made")
      e:SetPos(pos)
      return e
    end, "Pos", "Model", "Data")
    local e = duplicator.CreateEntityFromTable(nil, {Class = "dupe_made", Pos = Vector(1, 0, 0),
      Model = "m.mdl", Extra = "x"})
    return e:GetClass(), got[2], got[3], got[4], duplicator.FindEntityClass("dupe_made").Args[3]
  end, values("dupe_made", Vector(1, 0, 0), "m.mdl", "x", "Data")},
  {"a class that is not allowed is not made", function()
    return duplicator.CreateEntityFromTable(nil, {Class = "no_such_class"})
  end, nil},
  {"Copy and Paste: two props, their weld, their modifiers, relative to SetLocalPos", function()
    local log = {}
    duplicator.RegisterEntityModifier("dupe_paint", function(ply, e, data) log[#log + 1] = data.colour end)
    local a, b = prop(Vector(0, 0, 0)), prop(Vector(100, 0, 0))
    constraint.Weld(a, b, 0, 0, 0, true)
    duplicator.StoreEntityModifier(a, "dupe_paint", {colour = "red"})
    local copy = duplicator.Copy(a)
    local entityCount, constraintCount = table.Count(copy.Entities), table.Count(copy.Constraints)
    duplicator.SetLocalPos(Vector(0, 0, 500))
    duplicator.SetLocalAng(Angle(0, 90, 0))
    local made, constraints = duplicator.Paste(nil, copy.Entities, copy.Constraints)
    duplicator.SetLocalPos(nil)
    duplicator.SetLocalAng(nil)
    local pasted = made[b:EntIndex()]
    local weld = constraints[1]:GetTable()
    local pos = pasted:GetPos()
    return entityCount, constraintCount, table.Count(made), pasted ~= b,
      math.floor(pos.x + 0.5), math.floor(pos.y + 0.5), pos.z, math.floor(pasted:GetAngles().y + 0.5),
      weld.Type, weld.Ent2 == pasted, weld.nocollide, log
  end, values(2, 1, 2, true, 0, 100, 500, 90, "Weld", true, true, {"red"})},
  {"Copy's bounds: every entity's position and box", function()
    local a, b = prop(Vector(-10, 0, 0)), prop(Vector(30, 5, 2))
    constraint.Weld(a, b, 0, 0)
    local copy = duplicator.Copy(b)
    return copy.Mins, copy.Maxs
  end, values(Vector(-10, 0, 0), Vector(30, 5, 2))},
  {"ClearEntityModifier; PostEntityPaste runs with the pasted entities", function()
    scripted_ents.Register({Type = "anim", PostEntityPaste = function(self, ply, e, created)
      self.PastedWith = table.Count(created)
    end}, "dupe_post")
    local e = ents.Create("dupe_post")
    e:Spawn()
    duplicator.StoreEntityModifier(e, "dupe_paint", {colour = "blue"})
    duplicator.ClearEntityModifier(e, "dupe_paint")
    local made = duplicator.Paste(nil, duplicator.Copy(e).Entities, {})
    local pasted = made[e:EntIndex()]
    return pasted.PastedWith, pasted.EntityMods.dupe_paint
  end, values(1, nil)},
})

reset()
local owner = player.CreateNextBot("Owner")
local other = player.CreateNextBot("Other")

cases.run("undo", {
  {"gmod_undo: the player's last undo, its entities removed, its functions run", function()
    local e = prop()
    local ran
    undo.Create("Prop")
    undo.AddEntity(e)
    undo.AddFunction(function(u, word) ran = {u.Name, word} end, "again")
    undo.SetPlayer(owner)
    undo.Finish()
    local listed = #undo.GetTable()[owner:UniqueID()]
    owner:ConCommand("gmod_undo")
    return listed, e:IsMarkedForDeletion(), ran, #undo.GetTable()[owner:UniqueID()]
  end, values(1, true, {"Prop", "again"}, 0)},
  {"an undo with nothing left to do is passed over for the one before", function()
    local first, second = prop(), prop()
    for _, e in ipairs({first, second}) do
      undo.Create("Prop")
      undo.AddEntity(e)
      undo.SetPlayer(owner)
      undo.Finish()
    end
    second:Remove()
    world.deleteRemovedEntities()
    owner:ConCommand("gmod_undo")
    return first:IsMarkedForDeletion(), #undo.GetTable()[owner:UniqueID()]
  end, values(true, 0)},
  {"CanUndo false keeps the entities; no player, no undo", function()
    local e = prop()
    hook.Add("CanUndo", "keep", function() return false end)
    undo.Create("Kept")
    undo.AddEntity(e)
    undo.SetPlayer(owner)
    undo.Finish()
    owner:ConCommand("gmod_undo")
    hook.Remove("CanUndo", "keep")
    undo.Create("Nobody's")
    undo.AddEntity(prop())
    undo.Finish()
    return e:IsMarkedForDeletion(), undo.GetTable()[other:UniqueID()]
  end, values(false, nil)},
})

cases.run("cleanup", {
  {"Register and GetList", function()
    cleanup.Register("props")
    cleanup.Register("props")
    cleanup.Register("constraints")
    return cleanup.GetList()
  end, {"props", "constraints"}},
  {"gmod_cleanup: a player's own, of a kind or all", function()
    local mine, theirs, rope = prop(), prop(), prop()
    cleanup.Add(owner, "props", mine)
    cleanup.Add(owner, "constraints", rope)
    cleanup.Add(other, "props", theirs)
    owner:ConCommand("gmod_cleanup props")
    local first = {mine:IsMarkedForDeletion(), rope:IsMarkedForDeletion(), theirs:IsMarkedForDeletion()}
    owner:ConCommand("gmod_cleanup")
    return first, rope:IsMarkedForDeletion(), theirs:IsMarkedForDeletion()
  end, values({true, false, false}, true, false)},
  {"gmod_admin_cleanup from the server's console: everyone's; not from a player who is no admin", function()
    local theirs = prop()
    cleanup.Add(other, "props", theirs)
    owner:ConCommand("gmod_admin_cleanup")
    local kept = not theirs:IsMarkedForDeletion()
    RunConsoleCommand("gmod_admin_cleanup")
    return kept, theirs:IsMarkedForDeletion()
  end, values(true, true)},
  {"ReplaceEntity", function()
    local old, new = prop(), prop()
    cleanup.Add(owner, "props", old)
    return cleanup.ReplaceEntity(old, new), cleanup.GetTable()[owner:UniqueID()].props[1] == new
  end, values(true, true)},
})

cases.run("numpad", {
  {"OnDown on Activate, OnUp on Deactivate, with their arguments, for that player's key", function()
    local log = {}
    numpad.Register("numpad_test_log", function(ply, word) log[#log + 1] = ply:Nick() .. ":" .. word end)
    numpad.OnDown(owner, 37, "numpad_test_log", "down")
    numpad.OnUp(owner, 37, "numpad_test_log", "up")
    numpad.Activate(owner, 37)
    numpad.Activate(other, 37)
    numpad.Deactivate(owner, 37)
    numpad.Activate(owner, 38)
    return log
  end, {"Owner:down", "Owner:up"}},
  {"Remove; a function that returns false, and an entity gone, drop the binding", function()
    local count = 0
    numpad.Register("numpad_test_count", function() count = count + 1 end)
    numpad.Register("numpad_test_once", function() count = count + 10 return false end)
    local removed = numpad.OnDown(owner, 40, "numpad_test_count")
    numpad.OnDown(owner, 40, "numpad_test_once")
    local e = prop()
    numpad.OnDown(owner, 40, "numpad_test_count", e)
    numpad.Remove(removed)
    e:Remove()
    world.deleteRemovedEntities()
    numpad.Activate(owner, 40)
    numpad.Activate(owner, 40)
    return count
  end, 10},
  {"FromButton inside a button's activation; Toggle; +gm_special from the player's console", function()
    local log = {}
    numpad.Register("numpad_test_button", function(ply, word)
      log[#log + 1] = word .. ":" .. tostring(numpad.FromButton())
    end)
    numpad.OnDown(owner, 41, "numpad_test_button", "down")
    numpad.OnUp(owner, 41, "numpad_test_button", "up")
    numpad.Activate(owner, 41, true)
    numpad.Toggle(owner, 41)
    owner:ConCommand("+gm_special 41")
    owner:ConCommand("-gm_special 41")
    return log, numpad.FromButton()
  end, values({"down:true", "up:false", "down:false", "up:false"}, false)},
})

cases.run("player_manager", {
  {"models by name; kleiner for a name with none", function()
    player_manager.AddValidModel("test_model", "models/player/test.mdl")
    return player_manager.TranslatePlayerModel("test_model"), player_manager.TranslatePlayerModel("nothing"),
      player_manager.TranslateToPlayerModelName("MODELS/PLAYER/TEST.MDL"), player_manager.AllValidModels().test_model
  end, values("models/player/test.mdl", "models/player/kleiner.mdl", "test_model", "models/player/test.mdl")},
  {"a class on its base: the player's object, its settings and functions", function()
    player_manager.RegisterClass("player_test_class", {
      WalkSpeed = 111,
      Describe = function(self, word) return self.Player:Nick() .. " " .. self.DisplayName .. " " .. word end,
    }, "player_default")
    player_manager.SetPlayerClass(owner, "player_test_class")
    return player_manager.GetPlayerClass(owner), player_manager.RunClass(owner, "Describe", "walks"),
      player_manager.GetPlayerClassTable(owner).WalkSpeed, player_manager.RunClass(other, "Describe", "x"),
      player_manager.GetPlayerClasses().player_default.RunSpeed
  end, values("player_test_class", "Owner Default Class walks", 111, nil, 600)},
})

cases.run("resource and surface properties", {
  {"resource records what it would send", function()
    local before = #world.resources
    resource.AddFile("materials/test.vmt")
    resource.AddSingleFile("sound/test.wav")
    resource.AddWorkshop("12345")
    local added = {}
    for i = before + 1, #world.resources do added[#added + 1] = table.concat(world.resources[i], " ") end
    return added
  end, {"file materials/test.vmt", "single sound/test.wav", "workshop 12345"}},
  {"precaching has nothing to load: Model and Sound give the path", function()
    util.PrecacheModel("models/a.mdl")
    util.PrecacheSound("b.wav")
    game.AddParticles("particles/c.pcf")
    PrecacheParticleSystem("d")
    return Model("models/a.mdl"), Sound("b.wav")
  end, values("models/a.mdl", "b.wav")},
  {"surface properties by name and index, both ways", function()
    local metal = util.GetSurfaceIndex("metal")
    return util.GetSurfacePropName(0), metal > 0, util.GetSurfacePropName(metal), util.GetSurfaceIndex("METAL") == metal,
      util.GetSurfaceIndex("no_such_surface"), util.GetSurfacePropName(100000)
  end, values("default", true, "metal", true, -1, "")},
})

reset()
cases.finish()
