-- ents: making and finding entities: by class with wildcards, by name and
-- model, in a sphere, a box and a cone, the list of all and its iterator,
-- the counts; marked entities left out of the finds.
local cases = require("cases")
local values, raises = cases.values, cases.raises
local world = debug.getregistry()["vesk.world"]

local function clear()
  for _, e in ipairs(ents.GetAll()) do
    if e:EntIndex() ~= 0 and not e:IsMarkedForDeletion() then e:Remove() end
  end
  world.frame()
end

local function at(class, x, y, z)
  local e = ents.Create(class)
  e:SetPos(Vector(x, y, z))
  return e
end

-- The classes and indices of a list, as text: "prop_physics@17 ...".
local function show(list)
  local shown = {}
  for i, e in ipairs(list) do shown[i] = e:GetClass() .. "@" .. e:EntIndex() end
  return table.concat(shown, " ")
end

local function scene()
  clear()
  at("prop_physics", 0, 0, 0)         -- 17
  at("prop_dynamic", 10, 0, 0)        -- 18
  at("Prop_Physics_Multiplayer", 0, 20, 0)  -- 19
  at("npc_zombie", 0, 0, 30)          -- 20
  at("func_door", -20, -20, -20)      -- 21
end

cases.run("find", {
  {"by class, in the order of their indices", function()
    scene()
    return show(ents.FindByClass("prop_physics"))
  end, "prop_physics@17"},
  {"by class without regard to case", function()
    scene()
    return show(ents.FindByClass("PROP_physics_multiplayer"))
  end, "Prop_Physics_Multiplayer@19"},
  {"with * at the end", function()
    scene()
    return show(ents.FindByClass("prop_*"))
  end, "prop_physics@17 prop_dynamic@18 Prop_Physics_Multiplayer@19"},
  {"with * in front and inside", function()
    scene()
    return show(ents.FindByClass("*_physics*")), show(ents.FindByClass("p*c*s"))
  end, values("prop_physics@17 Prop_Physics_Multiplayer@19", "prop_physics@17")},
  {"* alone: every entity, the world first", function()
    scene()
    return show(ents.FindByClass("*"))
  end, "worldspawn@0 prop_physics@17 prop_dynamic@18 Prop_Physics_Multiplayer@19 npc_zombie@20 func_door@21"},
  {"a class nobody has, and a pattern's other characters taken as they are", function()
    scene()
    return #ents.FindByClass("nothing"), #ents.FindByClass("prop_.*"), #ents.FindByClass("%a*")
  end, values(0, 0, 0)},
  {"an entity marked for deletion is not found", function()
    scene()
    ents.FindByClass("prop_dynamic")[1]:Remove()
    return #ents.FindByClass("prop_dynamic"), #ents.FindByClass("prop_*")
  end, values(0, 2)},
  {"by class and parent", function()
    scene()
    local parent = ents.FindByClass("func_door")[1]
    local child = at("prop_physics", 0, 0, 0)
    child:SetParent(parent)
    return show(ents.FindByClassAndParent("prop_physics", parent)),
      ents.FindByClassAndParent("prop_dynamic", parent)
  end, values("prop_physics@22", nil)},
  {"by name and by model, * as a wildcard", function()
    scene()
    local a, b = ents.FindByClass("prop_physics")[1], ents.FindByClass("prop_dynamic")[1]
    a:SetName("door_1")
    b:SetName("door_2")
    a:SetModel("models/props_c17/oildrum001.mdl")
    return show(ents.FindByName("door_*")), show(ents.FindByName("DOOR_2")),
      show(ents.FindByModel("models/props_c17/oildrum001.mdl")), #ents.FindByModel("")
  end, values("prop_physics@17 prop_dynamic@18", "prop_dynamic@18", "prop_physics@17", 0)},
  {"in a sphere: by position, the edge inside, never the world", function()
    scene()
    return show(ents.FindInSphere(Vector(0, 0, 0), 20)), show(ents.FindInSphere(Vector(10, 0, 0), 0))
  end, values("prop_physics@17 prop_dynamic@18 Prop_Physics_Multiplayer@19", "prop_dynamic@18")},
  {"in a box: faces inside, corners in either order", function()
    scene()
    return show(ents.FindInBox(Vector(0, 0, 0), Vector(10, 20, 30))),
      show(ents.FindInBox(Vector(10, 20, 30), Vector(-20, -20, -20)))
  end, values("prop_physics@17 prop_dynamic@18 Prop_Physics_Multiplayer@19 npc_zombie@20",
    "prop_physics@17 prop_dynamic@18 Prop_Physics_Multiplayer@19 npc_zombie@20 func_door@21")},
  {"in a cone along +x", function()
    scene()
    return show(ents.FindInCone(Vector(-1, 0, 0), Vector(1, 0, 0), 50, 0.9))
  end, "prop_physics@17 prop_dynamic@18"},
  {"in the PVS: everything but the world", function()
    scene()
    return #ents.FindInPVS(Vector(0, 0, 0))
  end, 5},
  {"FindInSphere needs a position", function() ents.FindInSphere(nil, 5) end,
    raises("bad argument #1 to 'ents.FindInSphere' (Vector expected, got nil)")},
  {"FindByClass needs a class", function() ents.FindByClass({}) end,
    raises("bad argument #1 to 'ents.FindByClass' (string expected, got table)")},
})

cases.run("all", {
  {"GetAll: the world, then each entity by index, marked ones too", function()
    scene()
    ents.FindByClass("prop_dynamic")[1]:Remove()
    return show(ents.GetAll())
  end, "worldspawn@0 prop_physics@17 prop_dynamic@18 Prop_Physics_Multiplayer@19 npc_zombie@20 func_door@21"},
  {"GetAll gives a list of its own each time", function()
    scene()
    local list = ents.GetAll()
    list[1] = nil
    return rawequal(ents.GetAll()[1], game.GetWorld())
  end, true},
  {"Iterator goes through the same, and sees what was made and deleted since", function()
    scene()
    local seen = {}
    for i, e in ents.Iterator() do seen[#seen + 1] = i .. ":" .. e:EntIndex() end
    at("prop_physics", 0, 0, 0)
    ents.FindByClass("func_door")[1]:Remove()
    world.frame()
    local after = {}
    for _, e in ents.Iterator() do after[#after + 1] = e:EntIndex() end
    return table.concat(seen, " "), table.concat(after, " ")
  end, values("1:0 2:17 3:18 4:19 5:20 6:21", "0 17 18 19 20 22")},
  {"the counts, with and without the marked, and the world", function()
    scene()
    ents.FindByClass("npc_zombie")[1]:Remove()
    return ents.GetCount(), ents.GetCount(true), ents.GetEdictCount()
  end, values(5, 6, 6)},
  {"GetByIndex", function()
    scene()
    return ents.GetByIndex(18):GetClass(), ents.GetByIndex(99) == NULL, ents.GetByIndex(0):IsWorld()
  end, values("prop_dynamic", true, true)},
  {"no entity was made by the map", function() return ents.GetMapCreatedEntity(1) == NULL end, true},
})

cases.run("traces", {
  {"a line hits nothing and ends at its end", function()
    local tr = util.TraceLine({start = Vector(0, 0, 0), endpos = Vector(0, 0, -100), filter = ents.GetAll()})
    return tr.Hit, tr.HitWorld, tr.HitNonWorld, tr.Fraction, tr.HitPos, tr.Entity == NULL, tr.StartPos, tr.Normal,
      tr.StartSolid
  end, values(false, false, false, 1, Vector(0, 0, -100), true, Vector(0, 0, 0), Vector(0, 0, -1), false)},
  {"into the output table given", function()
    local out = {}
    local tr = util.TraceHull({start = Vector(1, 1, 1), endpos = Vector(1, 1, 1), mins = Vector(-1, -1, -1),
      maxs = Vector(1, 1, 1), output = out})
    return rawequal(tr, out), out.HitPos, out.Normal
  end, values(true, Vector(1, 1, 1), Vector(0, 0, 0))},
  {"QuickTrace along a direction", function()
    return util.QuickTrace(Vector(1, 0, 0), Vector(0, 5, 0)).HitPos
  end, Vector(1, 5, 0)},
  {"a hull without its box", function() util.TraceHull({start = Vector(), endpos = Vector()}) end,
    raises("util.TraceHull: the trace's mins must be a Vector, not nil")},
  {"a trace without a start", function() util.TraceLine({endpos = Vector()}) end,
    raises("util.TraceLine: the trace's start must be a Vector, not nil")},
})

clear()
cases.finish()
