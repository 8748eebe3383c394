// The game's type ids as scripts see them, and typed values made by the
// world's own libraries (a setting is a ConVar, as in the game).
#pragma once

#include <lua.hpp>

// The global TypeID(v), and in the world table at worldIndex:
//   world.typedValueMaker(name, id) a function that makes typed values of
//                               the type name (CreateMetaTable's id and
//                               metatable, registry[name]; with id, that
//                               id, for a game type the game names
//                               otherwise: CUserCmd is TYPE_USERCMD), data
//                               NULL; called while the world opens
void installTypedValues(lua_State* thread, int worldIndex);
