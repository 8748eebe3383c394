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
//   world.engineType            the engine's own type(), before the game's
//                               replaced it
//   world.blockSizeIndex        where the engine keeps the size of a full
//                               userdata's block: the index, in 32-bit
//                               words from the block's start (negative),
//                               for the world's readers of typed values
//                               through the FFI
void installTypedValues(lua_State* thread, int worldIndex);
