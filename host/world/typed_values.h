// The game's type ids as scripts see them, and typed values made by the
// world's own libraries (a setting is a ConVar, as in the game).
#pragma once

#include <lua.hpp>

// The global TypeID(v), and in the world table at worldIndex:
//   world.typedValueMaker(name[, type]) a function that makes typed values
//                               of the type name (CreateMetaTable's id and
//                               metatable, registry[name]), data NULL; with
//                               type, values of that id: the type's own
//                               metatable when it has none yet (CUserCmd is
//                               TYPE_USERCMD), else the metatable
//                               registry[name] (a kind of entity: Player);
//                               called while the world opens
void installTypedValues(lua_State* thread, int worldIndex);
