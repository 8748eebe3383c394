// The advice a library without its entries gets when it has them under C++
// names: the mistake of a module that forgot extern "C".
#pragma once

#include <string>
#include <string_view>

// When the library file at path (UTF-8) names entry only under a C++
// (mangled) name, the advice to declare it extern "C", starting with ": ";
// else an empty text.
std::string cxxEntryHint(const std::string& path, std::string_view entry);
