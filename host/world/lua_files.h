// Lua files along the game folder's LUA search path, for include, require
// and the start-up: found, read and compiled under the chunk names the game
// gives them (@lua/autorun/x.lua, @addons/NAME/lua/autorun/x.lua), each
// DEFINE_BASECLASS in them made the local BaseClass, as the game's loader
// does.
#pragma once

#include <lua.hpp>

#include "game_folder.h"

// In the world table at worldIndex:
//   world.cleanName(name)       the clean form of a name, or nil and why
//   world.loadLuaFile(name)     the compiled file of a clean name along LUA,
//                               or nil and the error (nil and nil: not found)
//   world.loadFile(name)        the same for a file by its name on disk (UTF-8),
//                               compiled under that name
//   world.isFile(name)          whether a name on disk (UTF-8) is a regular file
//   world.withCaller(func)  a function that calls func with its caller's
//                               chunk name first, then its own arguments
//   world.luaPrefixes           the names of the LUA folders under the game
//                               folder, each ending in '/', in search order
void installLuaFiles(lua_State* thread, int worldIndex, const GameFolder& folder);
