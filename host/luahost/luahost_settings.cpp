/*
 * Turns environment variables into settings for the module search. Each value is read as UTF-8,
 * checked, and stored in the caller's ModuleSearch only where no option was given. A problem found
 * by the checks comes back as text, an empty text meaning success.
 */
#include "luahost_settings.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "utf8_path.h"

std::optional<std::string> environmentValue(const char* name) {
#ifdef _WIN32
  // The wide environment: the narrow one is in the code page, not UTF-8.
  const std::wstring wide(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wide.c_str());
  if (value == nullptr) return std::nullopt;
  return utf8FromPath(std::filesystem::path(value));
#else
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
#endif
}

const char* realmPrefix(const std::string& realm) {
  // The match is exact: "server" gives gmsv, while "Server" gives null and ends as a usage error.
  if (realm == "client") return "gmcl";
  if (realm == "server") return "gmsv";
  return nullptr;
}

std::string searchFromEnvironment(ModuleSearch& search, bool binGiven, bool realmGiven) {
  if (!realmGiven) {
    const std::optional<std::string> realm = environmentValue("LUAHOST_REALM");
    if (realm && !realm->empty()) {
      const char* prefix = realmPrefix(*realm);
      if (prefix == nullptr)
        return "unknown realm in LUAHOST_REALM: " + *realm + " (client or server)";
      search.realm = prefix;
    }
  }
  if (!binGiven) {
    const std::optional<std::string> bin = environmentValue("LUAHOST_BIN");
    if (bin && !bin->empty()) {
      // Checked before it is stored, so a bad LUAHOST_BIN leaves binDir as it was.
      if (std::string problem = binFolderProblem(*bin, "LUAHOST_BIN"); !problem.empty()) {
        return problem;
      }
      search.binDir = *bin;
    }
  }
  return {};
}

std::string binFolderProblem(const std::string& dir, const char* source) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(pathFromUtf8(dir), error);
  if (std::filesystem::is_directory(status)) return {};
  const std::string named = std::string("the bin folder '") + dir + "' (" + source + ")";
  // Asked ahead of error, since status() may set the error code for a missing path too, which
  // would then be reported as unreadable.
  if (status.type() == std::filesystem::file_type::not_found) return named + " does not exist";
  if (error) return named + " cannot be read: " + error.message();
  return named + " is not a folder";
}
