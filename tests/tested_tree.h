// The build tree whose module the tests run: its realm, its module, the
// fixtures built for that realm and the luahost beside them. Each comes from
// the environment where that sets it (a server-realm tree runs the client
// tree's test programs with its own: tests/CMakeLists.txt), else it is the
// value compiled in for the tree the program was built in. Paths are UTF-8;
// a Windows program under Wine gets them on drive Z:.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "module_search.h"
#include "utf8_path.h"

namespace tested_tree_detail {

// The variable's value, or compiledIn where it is unset or empty.
inline std::string fromEnvironment(const char* name, const char* compiledIn) {
#ifdef _WIN32
  // The wide form: the narrow one is in the system's code page, not UTF-8.
  const wchar_t* value = _wgetenv(std::filesystem::path(name).c_str());
  if (value != nullptr && *value != L'\0') return utf8FromPath(std::filesystem::path(value));
#else
  const char* value = std::getenv(name);
  if (value != nullptr && *value != '\0') return value;
#endif
  return compiledIn;
}

}  // namespace tested_tree_detail

// The realm, as luahost's --realm names it: VESK_TEST_REALM, client or server.
inline std::string realm() {
  const std::string realm = tested_tree_detail::fromEnvironment(
      "VESK_TEST_REALM", std::string(VESK_REALM) == "gmsv" ? "server" : "client");
  if (realm != "client" && realm != "server") {
    throw std::invalid_argument("VESK_TEST_REALM is '" + realm + "'; it must be client or server");
  }
  return realm;
}

// The file name prefix of the realm's modules: gmcl or gmsv.
inline std::string realmPrefix() { return realm() == "server" ? "gmsv" : "gmcl"; }

// The folder of the module's library, lua/bin: VESK_TEST_BIN_DIR.
inline std::string binFolder() {
  return tested_tree_detail::fromEnvironment("VESK_TEST_BIN_DIR", VESK_BIN_DIR);
}

// Where require looks for the tested tree's modules: binFolder(), the realm's names.
inline ModuleSearch testedSearch() { return ModuleSearch{binFolder(), realmPrefix()}; }

// The module's library, where require finds it in binFolder().
inline std::string modulePath() { return testedSearch().pathFor("vesk"); }

// The folder of the fixture libraries built for the realm: VESK_TEST_FIXTURE_DIR.
inline std::string fixtureFolder() {
  return tested_tree_detail::fromEnvironment("VESK_TEST_FIXTURE_DIR", VESK_FIXTURE_DIR);
}

// The luahost program beside binFolder(), where it finds the module by
// default: VESK_TEST_LUAHOST.
inline std::string luahostPath() {
  return tested_tree_detail::fromEnvironment("VESK_TEST_LUAHOST", VESK_LUAHOST);
}
