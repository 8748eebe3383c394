-- Entities: identity and equality, each entity's own table, NULL, the world
-- and a removed entity, removal at the end of the frame with its hooks and
-- their order, indices given again, state, the frame around an entity,
-- flags, damage. A frame is run by calling the world's own.
local cases = require("cases")
local values, raises, holds = cases.values, cases.raises, cases.holds
local world = debug.getregistry()["vesk.world"]
local frame = world.frame

-- Removes every entity but the world, to the end of a frame.
local function clear()
  for _, e in ipairs(ents.GetAll()) do
    if e:EntIndex() ~= 0 and not e:IsMarkedForDeletion() then e:Remove() end
  end
  frame()
end

local function near(a, b)
  return math.abs(a.x - b.x) < 1e-4 and math.abs(a.y - b.y) < 1e-4 and math.abs(a.z - b.z) < 1e-4
end

local function nearAngle(a, b)
  local function close(x, y) return math.abs((x - y + 180) % 360 - 180) < 1e-3 end
  return close(a.p, b.p) and close(a.y, b.y) and close(a.r, b.r)
end

cases.run("identity", {
  {"one value for an entity, however it is reached", function()
    local e = ents.Create("prop_physics")
    local i = e:EntIndex()
    local all = ents.GetAll()
    return rawequal(Entity(i), e), rawequal(ents.GetByIndex(i), e), rawequal(all[#all], e)
  end, values(true, true, true)},
  {"an entity is a table key", function()
    local e = ents.Create("prop_physics")
    local t = {[e] = "kept"}
    return t[Entity(e:EntIndex())]
  end, "kept"},
  {"isentity and IsEntity: any entity, NULL and the world too, nothing else", function()
    return isentity(ents.Create("x")), IsEntity(NULL), isentity(game.GetWorld()), isentity({}), isentity(nil)
  end, values(true, true, true, false, false)},
  {"two entities are not equal", function()
    return ents.Create("prop_physics") == ents.Create("prop_physics")
  end, false},
  {"its type is Entity, its id TYPE_ENTITY, its metatable Entity's", function()
    local e = ents.Create("prop_physics")
    return type(e), TypeID(e), getmetatable(e) == FindMetaTable("Entity"), FindMetaTable("Entity").MetaID
  end, values("Entity", TYPE_ENTITY, true, TYPE_ENTITY)},
  {"kinds of entity: a type of their own that falls back to Entity's, the Entity id", function()
    local npc, car, gun = ents.Create("npc_zombie"), ents.Create("prop_vehicle_jeep"), ents.Create("weapon_pistol")
    return type(npc), TypeID(npc), npc:IsNPC(), car:IsVehicle(), gun:IsWeapon(), npc:IsVehicle(),
      npc:GetClass(), FindMetaTable("NPC").GetPos == nil
  end, values("NPC", TYPE_ENTITY, true, true, true, false, "npc_zombie", true)},
  {"a method added to Entity's metatable reaches every kind", function()
    FindMetaTable("Entity").TestTwice = function(self) return self:EntIndex() * 2 end
    local npc = ents.Create("npc_zombie")
    local result = npc:TestTwice() == npc:EntIndex() * 2
    FindMetaTable("Entity").TestTwice = nil
    return result
  end, true},
  {"tostring and concatenation", function()
    local e = ents.Create("prop_physics")
    local i = e:EntIndex()
    return tostring(e) == ("Entity [%d][prop_physics]"):format(i), tostring(ents.Create("npc_dog")):match("^NPC %[%d+%]%[npc_dog%]$") ~= nil,
      tostring(game.GetWorld()), tostring(NULL), "is " .. NULL
  end, values(true, true, "Entity [0][worldspawn]", "[NULL Entity]", "is [NULL Entity]")},
  {"an entity is valid at once, and counted", function()
    clear()
    local before = ents.GetCount()
    local e = ents.Create("prop_physics")
    return IsValid(e), e:IsValid(), ents.GetCount() - before, e:GetClass(), e:IsScripted()
  end, values(true, true, 1, "prop_physics", false)},
  {"indices above the player slots (MaxPlayers 16)", function()
    clear()
    return ents.Create("prop_physics"):EntIndex(), game.MaxPlayers()
  end, values(17, 16)},
  {"OnEntityCreated runs for it with the entity valid", function()
    local seen
    hook.Add("OnEntityCreated", "test", function(e) seen = {IsValid(e), e:GetClass()} end)
    ents.Create("prop_dynamic")
    hook.Remove("OnEntityCreated", "test")
    return seen
  end, {true, "prop_dynamic"}},
  {"ents.Create takes a class", function() ents.Create() end,
    raises("bad argument #1 to 'ents.Create' (string expected, got nil)")},
})

cases.run("tables", {
  {"a field is kept per entity", function()
    local a, b = ents.Create("prop_physics"), ents.Create("prop_physics")
    a.health = 5
    a.list = {1}
    return a.health, b.health, a.list[1], a:GetTable().health, rawequal(a:GetTable(), a:GetTable())
  end, values(5, nil, 1, 5, true)},
  {"GetTable is where the fields live: writing there is writing the field", function()
    local e = ents.Create("prop_physics")
    e:GetTable().x = "through the table"
    return e.x
  end, "through the table"},
  {"the entity's own table comes before the metatable, for that entity alone", function()
    local a, b = ents.Create("prop_physics"), ents.Create("prop_physics")
    a.GetClass = function() return "mine" end
    return a:GetClass(), b:GetClass()
  end, values("mine", "prop_physics")},
  {"SetVar and GetVar with a default", function()
    local e = ents.Create("prop_physics")
    e:SetVar("level", 3)
    return e:GetVar("level"), e:GetVar("none", "d"), e.level
  end, values(3, "d", 3)},
  {"a field that is not there is nil, methods are found", function()
    local e = ents.Create("prop_physics")
    return e.nothing, type(e.GetPos)
  end, values(nil, "function")},
})

cases.run("NULL", {
  {"not valid, not the world, equal to itself, index 0", function()
    return IsValid(NULL), NULL:IsValid(), NULL:IsWorld(), NULL == NULL, NULL:EntIndex(), NULL:IsPlayer(),
      type(NULL), TypeID(NULL)
  end, values(false, false, false, true, 0, false, "Entity", TYPE_ENTITY)},
  {"a method that needs an entity", function() NULL:GetPos() end, raises("Tried to use a NULL entity!")},
  {"its table", function() NULL:GetTable() end, raises("Tried to use a NULL entity!")},
  {"writing a field", function() NULL.x = 1 end, raises("Tried to use a NULL entity!")},
  {"reading a field gives nil, a method the function", function()
    return NULL.x, NULL.GetPos == FindMetaTable("Entity").GetPos
  end, values(nil, true)},
  {"Entity(i) of an index with no entity", function() return Entity(4000) == NULL, Entity(-1) == NULL end,
    values(true, true)},
  {"Entity needs a number", function() Entity("x") end,
    raises("bad argument #1 to 'Entity' (number expected, got string)")},
  {"a method given something that is not an entity", function()
    FindMetaTable("Entity").GetPos({})
  end, raises("bad argument #1 to 'GetPos' (Entity expected, got table)")},
})

cases.run("world", {
  {"index 0, the world, never valid, first of all", function()
    local w = game.GetWorld()
    return rawequal(Entity(0), w), w:IsWorld(), IsValid(w), w:GetClass(), rawequal(ents.GetAll()[1], w),
      w:EntIndex(), w:GetPos()
  end, values(true, true, false, "worldspawn", true, 0, Vector(0, 0, 0))},
  {"it cannot be removed", function() game.GetWorld():Remove() end,
    raises("Remove: the world (Entity [0][worldspawn]) cannot be removed")},
  {"it has a table of its own", function()
    game.GetWorld().mark = 1
    return Entity(0).mark
  end, 1},
})

cases.run("removal", {
  {"valid and marked until the end of the frame", function()
    local e = ents.Create("prop_physics")
    local i = e:EntIndex()
    e:Remove()
    local during = {IsValid(e), e:IsMarkedForDeletion(), e:IsEFlagSet(EFL_KILLME), rawequal(Entity(i), e),
      e == NULL}
    frame()
    return during, IsValid(e), Entity(i) == NULL, e == NULL
  end, values({true, true, true, true, false}, false, true, true)},
  {"a removed entity's methods name themselves and what it was", function()
    local e = ents.Create("prop_physics")
    local text = tostring(e)
    e:Remove()
    frame()
    local ok, message = pcall(function() e:SetPos(Vector()) end)
    return ok, cases.message(message) == "Tried to use a NULL entity! (SetPos on " .. text .. ", which was removed)"
  end, values(false, true)},
  {"a removed entity: its fields gone, writing one an error, tostring NULL's", function()
    local e = ents.Create("prop_physics")
    e.kept = 1
    e:Remove()
    frame()
    return e.kept, tostring(e), (pcall(function() e.kept = 2 end))
  end, values(nil, "[NULL Entity]", false)},
  {"two removed entities are equal, as NULL is", function()
    local a, b = ents.Create("prop_physics"), ents.Create("prop_physics")
    a:Remove()
    b:Remove()
    frame()
    return a == b, rawequal(a, b)
  end, values(true, false)},
  {"at Remove: OnRemove, then the CallOnRemove functions in their order, then EntityRemoved", function()
    local log = {}
    scripted_ents.Register({Type = "anim", OnRemove = function(self) log[#log + 1] = "OnRemove" end},
      "test_removed_order")
    local e = ents.Create("test_removed_order")
    e:CallOnRemove("first", function(ent, a, b) log[#log + 1] = "first " .. a .. b .. tostring(IsValid(ent)) end, "x", "y")
    e:CallOnRemove("second", function() log[#log + 1] = "second" end)
    e:CallOnRemove("dropped", function() log[#log + 1] = "dropped" end)
    e:RemoveCallOnRemove("dropped")
    e:CallOnRemove("first", function() log[#log + 1] = "first again" end)
    hook.Add("EntityRemoved", "test", function(ent) if ent == e then log[#log + 1] = "EntityRemoved" end end)
    e:Remove()
    log[#log + 1] = "after Remove"
    e:Remove()
    frame()
    hook.Remove("EntityRemoved", "test")
    return table.concat(log, ", ")
  end, "OnRemove, first again, second, EntityRemoved, after Remove"},
  {"DeleteOnRemove takes the other along, DontDeleteOnRemove no longer", function()
    local a, b, c = ents.Create("prop_physics"), ents.Create("prop_physics"), ents.Create("prop_physics")
    a:DeleteOnRemove(b)
    a:DeleteOnRemove(c)
    a:DontDeleteOnRemove(c)
    a:Remove()
    return b:IsMarkedForDeletion(), c:IsMarkedForDeletion()
  end, values(true, false)},
  {"a child of a removed entity stays where it is in the world", function()
    local parent, child = ents.Create("prop_physics"), ents.Create("prop_physics")
    parent:SetPos(Vector(100, 0, 0))
    parent:SetAngles(Angle(0, 90, 0))
    child:SetPos(Vector(100, 10, 0))
    child:SetParent(parent)
    parent:Remove()
    frame()
    return IsValid(child), child:GetParent() == NULL, near(child:GetPos(), Vector(100, 10, 0))
  end, values(true, true, true)},
  {"GetCount leaves out the marked ones unless asked", function()
    clear()
    local e = ents.Create("prop_physics")
    ents.Create("prop_physics")
    e:Remove()
    return ents.GetCount(), ents.GetCount(true)
  end, values(2, 3)},
  {"a hook whose identifier is an entity is dropped once the entity is gone", function()
    local e = ents.Create("x")
    local calls = 0
    hook.Add("TestEntityHook", e, function(self) if self == e then calls = calls + 1 end end)
    hook.Run("TestEntityHook")
    e:Remove()
    hook.Run("TestEntityHook")
    frame()
    hook.Run("TestEntityHook")
    return calls, hook.GetTable().TestEntityHook[e]
  end, values(2, nil)},
  {"game.CleanUpMap removes all but the world and the classes kept, with its hooks", function()
    clear()
    local log = {}
    hook.Add("PreCleanupMap", "test", function() log[#log + 1] = "pre " .. ents.GetCount() end)
    hook.Add("PostCleanupMap", "test", function() log[#log + 1] = "post " .. ents.GetCount() end)
    ents.Create("prop_physics")
    ents.Create("prop_physics")
    local kept = ents.Create("info_keep")
    game.CleanUpMap(false, {"info_keep"})
    hook.Remove("PreCleanupMap", "test")
    hook.Remove("PostCleanupMap", "test")
    frame()
    return table.concat(log, ", "), IsValid(kept), ents.GetCount()
  end, values("pre 4, post 2", true, 2)},
  {"SafeRemoveEntity of NULL, of nil and of an entity", function()
    local e = ents.Create("prop_physics")
    SafeRemoveEntity(NULL)
    SafeRemoveEntity(nil)
    SafeRemoveEntity(e)
    return e:IsMarkedForDeletion()
  end, true},
})

cases.run("indices", {
  {"the lowest index freed is given again (early in a run), after its frame", function()
    clear()
    local a, b, c = ents.Create("x"), ents.Create("x"), ents.Create("x")
    local ia, ib, ic = a:EntIndex(), b:EntIndex(), c:EntIndex()
    c:Remove()
    b:Remove()
    local before = ents.Create("x"):EntIndex()
    frame()
    local again, next = ents.Create("x"):EntIndex(), ents.Create("x"):EntIndex()
    return ia, ib - ia, ic - ia, before - ia, again - ia, next - ia
  end, values(17, 1, 2, 3, 1, 2)},
  {"an index given again is a new entity", function()
    clear()
    local old = ents.Create("x")
    local i = old:EntIndex()
    old.mark = true
    old:Remove()
    frame()
    local new = ents.Create("y")
    return new:EntIndex() == i, new == old, rawequal(Entity(i), new), new.mark, IsValid(old)
  end, values(true, false, true, nil, false)},
})

cases.run("state", {
  {"a new entity's state", function()
    local e = ents.Create("prop_physics")
    return e:GetPos(), e:GetAngles(), e:GetVelocity(), e:GetModel(), e:GetName(), e:Health(), e:GetMaxHealth(),
      e:GetOwner() == NULL, e:GetParent() == NULL, e:GetColor(), e:GetMaterial(), e:GetSkin(), e:GetNoDraw(),
      e:GetSolid(), e:GetMoveType(), e:GetCollisionGroup(), e:OBBMins(), e:OBBMaxs()
  end, values(Vector(0, 0, 0), Angle(0, 0, 0), Vector(0, 0, 0), "", "", 0, 0, true, true, Color(255, 255, 255, 255),
    "", 0, false, SOLID_NONE, MOVETYPE_NONE, COLLISION_GROUP_NONE, Vector(0, 0, 0), Vector(0, 0, 0))},
  {"what is set is what is got", function()
    local e, owner = ents.Create("prop_physics"), ents.Create("prop_physics")
    e:SetPos(Vector(1, 2, 3))
    e:SetAngles(Angle(10, 20, 30))
    e:SetVelocity(Vector(4, 5, 6))
    e:SetModel("models/props_c17/oildrum001.mdl")
    e:SetName("drum")
    e:SetHealth(50)
    e:SetMaxHealth(80)
    e:SetOwner(owner)
    e:SetColor(Color(1, 2, 3, 4))
    e:SetMaterial("models/debug/debugwhite")
    e:SetSkin(2)
    e:SetNoDraw(true)
    e:SetSolid(SOLID_VPHYSICS)
    e:SetMoveType(MOVETYPE_VPHYSICS)
    e:SetCollisionGroup(COLLISION_GROUP_WEAPON)
    return e:GetPos(), e:GetAngles(), e:GetVelocity(), e:GetModel(), e:GetName(), e:Health(), e:GetMaxHealth(),
      rawequal(e:GetOwner(), owner), e:GetColor(), e:GetMaterial(), e:GetSkin(), e:GetNoDraw(), e:GetSolid(),
      e:GetMoveType(), e:GetCollisionGroup()
  end, values(Vector(1, 2, 3), Angle(10, 20, 30), Vector(4, 5, 6), "models/props_c17/oildrum001.mdl", "drum", 50,
    80, true, Color(1, 2, 3, 4), "models/debug/debugwhite", 2, true, SOLID_VPHYSICS, MOVETYPE_VPHYSICS,
    COLLISION_GROUP_WEAPON)},
  {"health is a whole number, a colour's parts bytes", function()
    local e = ents.Create("prop_physics")
    e:SetHealth(7.9)
    e:SetColor({r = 300, g = -5, b = 2.5})
    return e:Health(), e:GetColor()
  end, values(7, Color(255, 0, 2, 255))},
  {"GetPos gives a copy", function()
    local e = ents.Create("prop_physics")
    e:GetPos().x = 5
    local v = Vector(1, 1, 1)
    e:SetPos(v)
    v.x = 9
    return e:GetPos()
  end, Vector(1, 1, 1)},
  {"an owner that was removed is NULL", function()
    local e, owner = ents.Create("prop_physics"), ents.Create("prop_physics")
    e:SetOwner(owner)
    owner:Remove()
    frame()
    e:SetOwner(NULL)
    local cleared = e:GetOwner()
    e:SetOwner(ents.Create("prop_physics"))
    e:GetOwner():Remove()
    frame()
    return cleared == NULL, e:GetOwner() == NULL
  end, values(true, true)},
  {"the creation time and order", function()
    local a, b = ents.Create("x"), ents.Create("x")
    return a:GetCreationTime(), b:GetCreationID() - a:GetCreationID()
  end, values(0, 1)},
  {"numeric text for a number", function()
    local e = ents.Create("x")
    e:SetHealth("25")
    return e:Health()
  end, 25},
  {"a setter checks its argument", function() ents.Create("x"):SetHealth("lots") end,
    raises("bad argument #1 to 'SetHealth' (number expected, got string)")},
  {"SetPos with no vector", function() ents.Create("x"):SetPos({1, 2, 3}) end,
    raises("bad argument #1 to 'SetPos' (Vector expected, got table)")},
  {"SetOwner of a table", function() ents.Create("x"):SetOwner({}) end,
    raises("bad argument #1 to 'SetOwner' (Entity expected, got table)")},
  {"a dotted call numbers self first", function()
    local e = ents.Create("x")
    e.SetSkin(e, nil)
  end, raises("bad argument #2 to 'SetSkin' (number expected, got nil)")},
})

cases.run("frame", {
  {"the axes of an entity turned by yaw 90", function()
    local e = ents.Create("x")
    e:SetAngles(Angle(0, 90, 0))
    return near(e:GetForward(), Vector(0, 1, 0)), near(e:GetRight(), Vector(1, 0, 0)), near(e:GetUp(), Vector(0, 0, 1))
  end, values(true, true, true)},
  {"the axes of the unturned entity", function()
    local e = ents.Create("x")
    return near(e:GetForward(), Vector(1, 0, 0)), near(e:GetRight(), Vector(0, -1, 0)), near(e:GetUp(), Vector(0, 0, 1))
  end, values(true, true, true)},
  {"pitch down positive", function()
    local e = ents.Create("x")
    e:SetAngles(Angle(90, 0, 0))
    return near(e:GetForward(), Vector(0, 0, -1))
  end, true},
  {"LocalToWorld and WorldToLocal by position and angles, both ways", function()
    local e = ents.Create("x")
    e:SetPos(Vector(10, 0, 0))
    e:SetAngles(Angle(0, 90, 0))
    local out = e:LocalToWorld(Vector(1, 2, 3))
    return near(out, Vector(8, 1, 3)), near(e:WorldToLocal(out), Vector(1, 2, 3))
  end, values(true, true)},
  {"angles both ways", function()
    local e = ents.Create("x")
    e:SetAngles(Angle(0, 90, 0))
    local out = e:LocalToWorldAngles(Angle(0, 45, 0))
    return nearAngle(out, Angle(0, 135, 0)), nearAngle(e:WorldToLocalAngles(out), Angle(0, 45, 0))
  end, values(true, true)},
  {"a child moves with its parent and keeps its place on it", function()
    local parent, child = ents.Create("x"), ents.Create("x")
    child:SetPos(Vector(5, 0, 0))
    child:SetParent(parent)
    parent:SetPos(Vector(0, 0, 100))
    parent:SetAngles(Angle(0, 90, 0))
    return near(child:GetPos(), Vector(0, 5, 100)), near(child:GetLocalPos(), Vector(5, 0, 0)),
      nearAngle(child:GetAngles(), Angle(0, 90, 0)), parent:GetChildren()[1] == child, rawequal(child:GetParent(), parent)
  end, values(true, true, true, true, true)},
  {"an entity cannot be its own ancestor", function()
    local a, b = ents.Create("x"), ents.Create("x")
    b:SetParent(a)
    a:SetParent(b)
  end, raises("SetParent: Entity [")},
  {"AlignAngles: the turn from one onto the other applied to the entity's", function()
    local e = ents.Create("x")
    e:SetAngles(Angle(0, 10, 0))
    return nearAngle(e:AlignAngles(Angle(0, 0, 0), Angle(0, 90, 0)), Angle(0, 100, 0)), e:GetAngles()
  end, values(true, Angle(0, 10, 0))},
  {"EyePos, BodyTarget and the centre are the position; the box is zero until set", function()
    local e = ents.Create("x")
    e:SetPos(Vector(1, 2, 3))
    local plain = {e:EyePos(), e:BodyTarget(Vector()), e:WorldSpaceCenter(), e:OBBCenter()}
    e:SetCollisionBounds(Vector(2, 2, 2), Vector(-2, -2, 0))
    return plain, e:OBBMins(), e:OBBMaxs(), e:WorldSpaceCenter()
  end, values({Vector(1, 2, 3), Vector(1, 2, 3), Vector(1, 2, 3), Vector(0, 0, 0)}, Vector(-2, -2, 0),
    Vector(2, 2, 2), Vector(1, 2, 4))},
})

-- For each set of flags: add two, remove one, what is left.
local flagCases = {}
for _, set in ipairs({
  {"EFlags", "AddEFlags", "RemoveEFlags", "IsEFlagSet", "GetEFlags", EFL_NOTIFY, EFL_DONTBLOCKLOS},
  {"effects", "AddEffects", "RemoveEffects", "IsEffectActive", "GetEffects", EF_NODRAW, EF_NOSHADOW},
  {"flags", "AddFlags", "RemoveFlags", "IsFlagSet", "GetFlags", FL_ONGROUND, FL_GODMODE},
  {"solid flags", "AddSolidFlags", "RemoveSolidFlags", false, "GetSolidFlags", FSOLID_NOT_SOLID, FSOLID_TRIGGER},
}) do
  local name, add, remove, isSet, get, one, other = unpack(set)
  flagCases[#flagCases + 1] = {name .. ": add, remove, ask", function()
    local e = ents.Create("x")
    e[add](e, one)
    e[add](e, other)
    local both = e[get](e)
    e[remove](e, one)
    return both, e[get](e), isSet and e[isSet](e, one), isSet and e[isSet](e, other)
  end, values(one + other, other, false, isSet and true)}
end
flagCases[#flagCases + 1] = {"SetEffects and SetSolidFlags replace", function()
  local e = ents.Create("x")
  e:AddEffects(EF_NODRAW)
  e:SetEffects(EF_DIMLIGHT)
  e:SetSolidFlags(FSOLID_TRIGGER)
  return e:GetEffects(), e:GetSolidFlags(), e:IsOnGround()
end, values(EF_DIMLIGHT, FSOLID_TRIGGER, false)}
flagCases[#flagCases + 1] = {"the game's values", function()
  return EFL_KILLME, EFL_NO_THINK_FUNCTION, EFL_NO_DAMAGE_FORCES, EF_NODRAW, EF_FOLLOWBONE, FL_ONGROUND,
    FL_WATERJUMP, FL_NPC, FL_UNBLOCKABLE_BY_PLAYER, FSOLID_NOT_SOLID, FSOLID_TRIGGER_TOUCH_DEBRIS
end, values(1, 4194304, -2147483648, 32, 1024, 1, 8, 16384, -2147483648, 4, 512)}
flagCases[#flagCases + 1] = {"a flag on the highest bit", function()
  local e = ents.Create("x")
  e:AddEFlags(EFL_NO_DAMAGE_FORCES)
  return e:IsEFlagSet(EFL_NO_DAMAGE_FORCES), e:GetEFlags()
end, values(true, -2147483648)}
cases.run("flags", flagCases)

cases.run("inputs", {
  {"Input Kill removes at once; Fire waits for a frame", function()
    local a, b = ents.Create("x"), ents.Create("x")
    a:Input("Kill")
    b:Fire("kill")
    local removed, waiting = a:IsMarkedForDeletion(), b:IsMarkedForDeletion()
    frame()
    return removed, waiting, IsValid(b)
  end, values(true, false, false)},
  {"a scripted class's AcceptInput takes an input first", function()
    local got
    scripted_ents.Register({Type = "anim", AcceptInput = function(self, name, activator, caller, value)
      got = {name, activator == NULL, value}
      return true
    end}, "test_input")
    local e = ents.Create("test_input")
    return e:Input("Kill", nil, nil, "v"), got, e:IsMarkedForDeletion()
  end, values(true, {"Kill", true, "v"}, false)},
  {"SetKeyValue: kept, the class told, targetname is the name", function()
    local told
    scripted_ents.Register({Type = "anim", KeyValue = function(self, k, v) told = k .. "=" .. v end}, "test_keys")
    local e = ents.Create("test_keys")
    e:SetKeyValue("targetname", "door")
    return e:GetName(), e:GetKeyValues().targetname, told
  end, values("door", "door", "targetname=door")},
})

cases.run("damage", {
  {"TakeDamage lowers the health and runs EntityTakeDamage with the damage", function()
    local e, attacker = ents.Create("x"), ents.Create("x")
    e:SetHealth(100)
    local seen
    hook.Add("EntityTakeDamage", "test", function(target, dmg)
      seen = {target == e, dmg:GetDamage(), dmg:GetAttacker() == attacker, dmg:GetInflictor() == NULL}
    end)
    e:TakeDamage(30, attacker)
    hook.Remove("EntityTakeDamage", "test")
    return e:Health(), seen
  end, values(70, {true, 30, true, true})},
  {"EntityTakeDamage returning true blocks it", function()
    local e = ents.Create("x")
    e:SetHealth(100)
    hook.Add("EntityTakeDamage", "test", function() return true end)
    e:TakeDamage(30)
    hook.Remove("EntityTakeDamage", "test")
    return e:Health()
  end, 100},
  {"the hook may change the damage", function()
    local e = ents.Create("x")
    e:SetHealth(100)
    hook.Add("EntityTakeDamage", "test", function(_, dmg) dmg:ScaleDamage(0.5) end)
    e:TakeDamage(30)
    hook.Remove("EntityTakeDamage", "test")
    return e:Health()
  end, 85},
  {"an entity at no health is killed: removed, entity_killed raised", function()
    local e = ents.Create("x")
    e:SetHealth(10)
    gameevent.Listen("entity_killed")
    local event
    hook.Add("entity_killed", "test", function(data) event = data end)
    local dmg = DamageInfo()
    dmg:SetDamage(15)
    dmg:SetDamageType(DMG_BURN)
    e:TakeDamageInfo(dmg)
    hook.Remove("entity_killed", "test")
    return e:Health(), e:IsMarkedForDeletion(), event.entindex_killed == e:EntIndex(), event.damagebits
  end, values(-5, true, true, DMG_BURN)},
  {"an entity without health takes the hook but loses none", function()
    local e = ents.Create("x")
    local ran = false
    hook.Add("EntityTakeDamage", "test", function() ran = true end)
    e:TakeDamage(5)
    hook.Remove("EntityTakeDamage", "test")
    return ran, e:Health(), e:IsMarkedForDeletion()
  end, values(true, 0, false)},
  {"a scripted class's OnTakeDamage takes it instead", function()
    scripted_ents.Register({Type = "anim", OnTakeDamage = function(self, dmg)
      self:SetHealth(self:Health() - 2 * dmg:GetDamage())
    end}, "test_damage")
    local e = ents.Create("test_damage")
    e:SetHealth(100)
    local took
    hook.Add("PostEntityTakeDamage", "test", function(_, _, t) took = t end)
    e:TakeDamage(10)
    hook.Remove("PostEntityTakeDamage", "test")
    return e:Health(), took
  end, values(80, true)},
  {"TakeDamageInfo needs a DamageInfo", function() ents.Create("x"):TakeDamageInfo(5) end,
    raises("bad argument #1 to 'TakeDamageInfo' (DamageInfo expected, got number)")},
})

clear()
cases.finish()
