-- The engine's surface properties by name and index: util.GetSurfaceIndex
-- and util.GetSurfacePropName. With no game content to read them from, the
-- names are the engine's standard ones, in an order of this server's own
-- (default first, as the engine has it).
local world = ...

local names = {
  "default", "default_silent", "floatingstandable", "item", "ladder", "woodladder", "wade",
  "water", "slime", "quicksand", "wet", "puddle", "slipperyslime", "no_decal", "player",
  "player_control_clip", "baserock", "boulder", "brick", "concrete", "concrete_block", "gravel",
  "rock", "canister", "chain", "chainlink", "combine_metal", "crowbar", "floating_metal_barrel",
  "grenade", "gunship", "metal", "metal_barrel", "metal_bouncy", "metal_box", "metal_seafloorcar",
  "metalgrate", "metalpanel", "metalvent", "metalvehicle", "paintcan", "popcan", "roller",
  "slipperymetal", "solidmetal", "strider", "weapon", "wood", "wood_box", "wood_crate",
  "wood_furniture", "wood_lowdensity", "wood_plank", "wood_panel", "wood_solid", "dirt", "grass",
  "mud", "sand", "antlionsand", "snow", "ice", "alienflesh", "antlion", "armorflesh",
  "bloodyflesh", "flesh", "foliage", "watermelon", "zombieflesh", "asphalt", "glass",
  "glassbottle", "combine_glass", "tile", "paper", "papercup", "cardboard", "plaster",
  "plastic_barrel", "plastic_barrel_buoyant", "plastic_box", "plastic", "rubber", "rubbertire",
  "slidingrubbertire", "slidingrubbertire_front", "slidingrubbertire_rear", "jeeptire",
  "brakingrubbertire", "carpet", "ceiling_tile", "computer", "pottery", "porcelain", "jalopy",
  "jalopytire", "hay", "gmod_silent", "gmod_ice", "gmod_bouncy",
}

local indices = {}
for i, name in ipairs(names) do indices[name] = i - 1 end

function util.GetSurfaceIndex(name)
  return indices[world.needString(name, 1, "util.GetSurfaceIndex"):lower()] or -1
end

function util.GetSurfacePropName(id)
  return names[world.needNumber(id, 1, "util.GetSurfacePropName") + 1] or ""
end
