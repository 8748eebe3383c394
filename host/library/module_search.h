// Where require looks for a module's library, and which names it accepts.
#pragma once

#include <string>
#include <string_view>

#include "utf8_path.h"

// Where a module's library is found: folder, realm prefix and platform tag.
struct ModuleSearch {
  std::string binDir;          // UTF-8
  std::string realm = "gmcl";  // gmcl_ for client-side modules, gmsv_ for server-side ones

  // The library file the host looks for: REALM_NAME_PLATFORM.dll in binDir.
  std::string pathFor(std::string_view name) const;
};

// search with its bin folder made absolute against the working folder as it
// is now, so that neither a later change of folder nor the system loader's
// own search can change which file a name resolves to. Throws
// std::invalid_argument when the folder is empty or cannot be made absolute.
ModuleSearch anchoredSearch(ModuleSearch search);

// The platform tag this host was built for, as it appears in file names.
std::string_view platformTag();

// Whether name can only ever resolve to a file directly inside the bin
// folder: no path separators, no "..", no NUL, no drive letters.
bool isPlainModuleName(std::string_view name);
