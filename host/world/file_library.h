// The file library over a game folder's search paths: reads anywhere in the
// folder a search path reaches, writes only in its data/ folder; and the
// File objects file.Open gives (the game's File type, TYPE_FILE).
#pragma once

#include <lua.hpp>

#include "game_folder.h"

// The global file, its functions reading folder (which must outlive the
// state), and the File type, made through the state's interface.
void openFileLibrary(lua_State* thread, const GameFolder& folder);
