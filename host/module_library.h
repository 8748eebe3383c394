// Loading a module library and finding its two entry points.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct lua_State;

// Where a module's library is found: folder, realm prefix and platform tag.
struct ModuleSearch {
  std::string binDir;
  std::string realm = "gmcl";  // gmcl_ for client-side modules, gmsv_ for server-side ones

  // The library file the host looks for: REALM_NAME_PLATFORM.dll in binDir.
  std::string pathFor(std::string_view name) const;
};

// The platform tag this host was built for, as it appears in file names.
std::string_view platformTag();

// Whether name can only ever resolve to a file directly inside the bin
// folder: no path separators, no "..", no NUL, no drive letters.
bool isPlainModuleName(std::string_view name);

// One loaded module library. Unloads it on destruction.
class ModuleLibrary {
 public:
  using Entry = int (*)(lua_State* state);

  // Loads the library at path and resolves gmod13_open and gmod13_close.
  // On failure returns null and sets error to the reason, in the words of
  // the system loader where it has any.
  static std::unique_ptr<ModuleLibrary> load(const std::string& path, std::string& error);

  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;
  ~ModuleLibrary();

  int open(lua_State* state) const { return open_(state); }
  int close(lua_State* state) const { return close_(state); }
  const std::string& path() const { return path_; }

 private:
  ModuleLibrary(void* handle, Entry open, Entry close, std::string path);

  void* handle_;
  Entry open_;
  Entry close_;
  std::string path_;
};
