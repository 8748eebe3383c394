// The advice a failed require adds when the bin folder holds the module for
// the other realm.
#pragma once

#include <string>
#include <string_view>

#include "module_search.h"

// When the bin folder holds name's library for the other realm, the advice
// to run in that realm, starting with a space; else an empty text.
std::string otherRealmHint(const ModuleSearch& search, std::string_view name);
