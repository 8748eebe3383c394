// What luahost takes from outside its options: the environment's settings
// (LUAHOST_BIN, LUAHOST_REALM, LUA_INIT), and the checks of the bin folder
// a user names.
#pragma once

#include <optional>
#include <string>

#include "module_search.h"

// The value of the environment variable name, in UTF-8 on every system;
// nothing when it is not set.
std::optional<std::string> environmentValue(const char* name);

// The file name prefix of a realm's modules, gmcl for client and gmsv for
// server; null for any other realm.
const char* realmPrefix(const std::string& realm);

// Fills in what no option gave from LUAHOST_BIN and LUAHOST_REALM (empty
// ones count as unset): tools that start the interpreter again pass no
// options. Returns the usage error, or an empty text.
std::string searchFromEnvironment(ModuleSearch& search, bool binGiven, bool realmGiven);

// Why the bin folder dir, named by source (--bin, LUAHOST_BIN), cannot be
// used; an empty text when it is a folder.
std::string binFolderProblem(const std::string& dir, const char* source);
