-- DamageInfo: every field's getter and setter, the amounts' float
-- precision, the damage type's bits and the DMG_ constants, NULL for the
-- entities, and the errors of wrong arguments.
local cases = require("cases")
local values, raises, holds = cases.values, cases.raises, cases.holds

cases.run("DamageInfo: a new one", {
  {"its type", function()
    local d = DamageInfo()
    return TypeID(d), type(d), getmetatable(d) == FindMetaTable("DamageInfo"), TYPE_DAMAGEINFO
  end, values(15, "DamageInfo", true, 15)},
  {"amounts and numbers are 0, the ammo type -1", function()
    local d = DamageInfo()
    return d:GetDamage(), d:GetBaseDamage(), d:GetMaxDamage(), d:GetDamageBonus(), d:GetDamageType(),
      d:GetDamageCustom(), d:GetAmmoType()
  end, values(0, 0, 0, 0, 0, 0, -1)},
  {"the positions and the force are zero vectors", function()
    local d = DamageInfo()
    return d:GetDamagePosition(), d:GetReportedPosition(), d:GetDamageForce()
  end, values(Vector(), Vector(), Vector())},
  {"the entities are NULL", function()
    local d = DamageInfo()
    return d:GetAttacker() == NULL, d:GetInflictor() == NULL, d:GetWeapon() == NULL, IsValid(d:GetAttacker())
  end, values(true, true, true, false)},
  {"NULL", function() return TypeID(NULL), type(NULL), tostring(NULL), IsValid(NULL), NULL:IsValid() end,
    values(TYPE_ENTITY, "Entity", "[NULL Entity]", false, false)},
})

-- Each field: a value set, and what the getter gives for it.
local fields = {
  {"Damage", 1.1, 1.100000023841858},
  {"BaseDamage", "25", 25},
  {"MaxDamage", 1e39, math.huge},
  {"DamageBonus", -2.5, -2.5},
  {"DamageType", DMG_BULLET + DMG_FALL, 34},
  {"DamageCustom", 7.9, 7},
  {"AmmoType", -3.5, -3},
  {"DamagePosition", Vector(1, 2, 3), Vector(1, 2, 3)},
  {"ReportedPosition", Vector(-1, 0, 0.5), Vector(-1, 0, 0.5)},
  {"DamageForce", Vector(0, 0, 1000), Vector(0, 0, 1000)},
  {"Attacker", NULL, NULL},
  {"Inflictor", NULL, NULL},
  {"Weapon", NULL, NULL},
}
local fieldCases = {}
for _, case in ipairs(fields) do
  local field, value, expected = case[1], case[2], case[3]
  fieldCases[#fieldCases + 1] = {"Set" .. field .. " and Get" .. field, function()
    local d = DamageInfo()
    local results = cases.pack(d["Set" .. field](d, value))
    return results.n, d["Get" .. field](d)
  end, values(0, expected)}
end
fieldCases[#fieldCases + 1] = {"vectors are kept and given as copies", function()
  local d = DamageInfo()
  local position = Vector(1, 2, 3)
  d:SetDamagePosition(position)
  position.x = 9
  d:GetDamagePosition().y = 9
  return d:GetDamagePosition()
end, Vector(1, 2, 3)}
fieldCases[#fieldCases + 1] = {"two DamageInfos keep their own fields", function()
  local a, b = DamageInfo(), DamageInfo()
  a:SetDamage(5)
  return a:GetDamage(), b:GetDamage()
end, values(5, 0)}
cases.run("DamageInfo: fields", fieldCases)

cases.run("DamageInfo: damage and its type", {
  {"AddDamage, SubtractDamage and ScaleDamage", function()
    local d = DamageInfo()
    d:SetDamage(10)
    d:AddDamage(5)
    local added = d:GetDamage()
    d:SubtractDamage("3")
    local subtracted = d:GetDamage()
    d:ScaleDamage(0.1)
    return added, subtracted, d:GetDamage()
  end, values(15, 12, 1.2000000476837158)},
  {"IsDamageType: any of the bits", function()
    local d = DamageInfo()
    d:SetDamageType(DMG_BURN + DMG_SLOWBURN)
    return d:IsDamageType(DMG_BURN), d:IsDamageType(DMG_SLOWBURN + DMG_BLAST), d:IsDamageType(DMG_BLAST),
      d:IsDamageType(DMG_GENERIC)
  end, values(true, true, false, false)},
  {"IsBulletDamage, IsExplosionDamage, IsFallDamage", function()
    local d = DamageInfo()
    local none = {d:IsBulletDamage(), d:IsExplosionDamage(), d:IsFallDamage()}
    d:SetDamageType(DMG_BULLET + DMG_BLAST + DMG_FALL)
    local all = {d:IsBulletDamage(), d:IsExplosionDamage(), d:IsFallDamage()}
    d:SetDamageType(DMG_BUCKSHOT)
    return none, all, d:IsBulletDamage()
  end, values({false, false, false}, {true, true, true}, false)},
  {"the highest bit", function()
    local d = DamageInfo()
    d:SetDamageType(DMG_MISSILEDEFENSE)
    return d:IsDamageType(DMG_MISSILEDEFENSE), d:GetDamageType() == DMG_MISSILEDEFENSE
  end, values(true, true)},
})

-- The game's values: DMG_GENERIC 0, and one bit each for the others.
local constants = {"CRUSH", "BULLET", "SLASH", "BURN", "VEHICLE", "FALL", "BLAST", "CLUB", "SHOCK",
  "SONIC", "ENERGYBEAM", "PREVENT_PHYSICS_FORCE", "NEVERGIB", "ALWAYSGIB", "DROWN", "PARALYZE",
  "NERVEGAS", "POISON", "RADIATION", "DROWNRECOVER", "ACID", "SLOWBURN", "REMOVENORAGDOLL", "PHYSGUN",
  "PLASMA", "AIRBOAT", "DISSOLVE", "BLAST_SURFACE", "DIRECT", "BUCKSHOT", "SNIPER", "MISSILEDEFENSE"}
local constantCases = {{"DMG_GENERIC", function() return DMG_GENERIC end, 0}}
for bit, name in ipairs(constants) do
  constantCases[#constantCases + 1] = {"DMG_" .. name, function() return _G["DMG_" .. name] end,
    2 ^ (bit - 1)}
end
cases.run("DMG_ constants", constantCases)

local meta = FindMetaTable("DamageInfo")
cases.run("DamageInfo: wrong arguments", {
  {"SetDamage of text that is no number", function() DamageInfo():SetDamage("much") end,
    raises("bad argument #1 to 'SetDamage' (number expected, got string)")},
  {"SetDamagePosition of a number", function() DamageInfo():SetDamagePosition(1) end,
    raises("bad argument #1 to 'SetDamagePosition' (Vector expected, got number)")},
  {"SetAttacker of a table", function() DamageInfo():SetAttacker({}) end,
    raises("bad argument #1 to 'SetAttacker' (Entity expected, got table)")},
  {"SetWeapon of nothing", function() DamageInfo():SetWeapon() end,
    raises("bad argument #1 to 'SetWeapon' (Entity expected, got nil)")},
  {"GetDamage of something else", function() meta.GetDamage(Vector()) end,
    raises("bad argument #1 to 'GetDamage' (DamageInfo expected, got Vector)")},
  {"ScaleDamage without a scale", function() DamageInfo():ScaleDamage() end,
    raises("bad argument #1 to 'ScaleDamage' (number expected, got nil)")},
})

cases.finish()
