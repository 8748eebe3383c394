-- Entities. This server has none yet; what is here is NULL, the entity that
-- is none (a DamageInfo's attacker, inflictor and weapon until they are
-- set), a value of the type FindMetaTable("Entity") finds, TYPE_ENTITY.
-- Until there are entities, every Entity is NULL: IsValid is false and its
-- text is the game's "[NULL Entity]". The entity library replaces both
-- methods and gives its entities the same metatable.
local world = ...

local newEntity = world.typedValueMaker("Entity")
local meta = FindMetaTable("Entity")
meta.__index = meta

function meta:IsValid()
  return false
end

function meta:__tostring()
  return "[NULL Entity]"
end

NULL = newEntity()
