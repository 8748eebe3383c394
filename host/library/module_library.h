// Loading a module library and finding its two entry points.
#pragma once

#include <memory>
#include <string>

struct lua_State;

// One loaded module library. Unloads it on destruction.
class ModuleLibrary {
 public:
  using Entry = int (*)(lua_State* state);

  // Loads the library at path (UTF-8) and resolves gmod13_open and
  // gmod13_close. On failure returns null and sets error to the reason, in
  // the words of the system loader where it has any.
  static std::unique_ptr<ModuleLibrary> load(const std::string& path, std::string& error);

  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;
  ~ModuleLibrary();

  int open(lua_State* state) const { return open_(state); }
  int close(lua_State* state) const { return close_(state); }
  // The file load was given (UTF-8).
  const std::string& fileName() const { return fileName_; }
  // Whether both are one library: the system loader hands out one handle
  // for a library, whatever name (a link; on Windows, another case) reached it.
  bool isSameLibrary(const ModuleLibrary& other) const { return handle_ == other.handle_; }

 private:
  ModuleLibrary(void* handle, Entry open, Entry close, std::string path);

  void* handle_;
  Entry open_;
  Entry close_;
  std::string fileName_;
};
