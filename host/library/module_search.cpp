/*
 * Builds the path of a module's library from the bin folder, the realm, the name and a platform
 * tag fixed at compile time. pathFor checks neither folder nor name, so its result stays inside a
 * fixed folder only if anchoredSearch and isPlainModuleName were applied first.
 */
#include "module_search.h"

#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

std::string_view platformTag() {
  constexpr bool k64 = sizeof(void*) == 8;
#if defined(_WIN32)
  return k64 ? "win64" : "win32";
#elif defined(__APPLE__)
  return k64 ? "osx64" : "osx";
#else
  return k64 ? "linux64" : "linux";
#endif
}

std::string ModuleSearch::pathFor(std::string_view name) const {
  std::string file = realm;
  // The ending is .dll on every platform: foo on 64-bit Linux gives gmcl_foo_linux64.dll.
  file.append("_").append(name).append("_").append(platformTag()).append(".dll");
  return utf8FromPath(pathFromUtf8(binDir) / pathFromUtf8(file));
}

ModuleSearch anchoredSearch(ModuleSearch search) {
  if (search.binDir.empty()) {
    throw std::invalid_argument("the bin folder is empty: give the folder of module libraries");
  }
  std::error_code error;
  const fs::path absolute = fs::absolute(pathFromUtf8(search.binDir), error);
  if (error) {
    throw std::invalid_argument("cannot make the bin folder '" + search.binDir +
                                "' absolute: " + error.message());
  }
  search.binDir = utf8FromPath(absolute);
  return search;
}

bool isPlainModuleName(std::string_view name) {
  // The explicit length 4 keeps the NUL in the set, where a plain literal would end before it.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}
