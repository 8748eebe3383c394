/*
 * Swaps the realm in a copy of the search and words a hint only if pathFor's file for that realm
 * exists.
 */
#include "realm_hint.h"

#include <system_error>

#include "utf8_path.h"

std::string otherRealmHint(const ModuleSearch& search, std::string_view name) {
  ModuleSearch other = search;
  other.realm = search.realm == "gmsv" ? "gmcl" : "gmsv";
  const std::string path = other.pathFor(name);
  std::error_code ignored;
  // With an error_code, a failed lookup counts as no file and gives no hint instead of throwing.
  if (!std::filesystem::exists(pathFromUtf8(path), ignored)) return {};
  const std::string_view realm = other.realm == "gmsv" ? "server" : "client";
  std::string hint = " (there is '";
  hint.append(path).append("', a ").append(realm).append(" module: run luahost with --realm ");
  return hint.append(realm).append(")");
}
