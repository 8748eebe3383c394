// require's searcher of Lua files along package.path. The files of the
// system's own Lua folders (on Linux the absolute entries of the engine's
// default path, where Debian's lua-* packages are) are plain Lua, written for
// the stock engine, and compile without the game's dialect, in which
// `continue` is a reserved word they may use as a name; every other file
// takes the dialect, as the game's would.
#pragma once

struct lua_State;

// Puts the searcher in place of the engine's own Lua file searcher, at
// index `slot` of package.loaders.
void installLuaFileSearcher(lua_State* thread, int slot);

// Whether file lies in one of the system's Lua folders.
bool isSystemLuaFile(const char* file);
