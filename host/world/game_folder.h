// The game's folder as the file library and include see it: the search
// paths over the folder and its addons, and names that cannot leave it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class GameFolder {
 public:
  // A folder a search path reads from, and its name under the game folder
  // ("addons/NAME/lua/"), which chunk names start with.
  struct Root {
    std::filesystem::path folder;
    std::string prefix;
  };

  // folder made absolute and canonical (std::invalid_argument when it is
  // not an existing folder); its addons are the folders of addons/ at this
  // moment, in name order.
  explicit GameFolder(const std::filesystem::path& folder);

  const std::filesystem::path& folder() const { return folder_; }
  const std::vector<std::string>& addons() const { return addons_; }

  // The folders of a search path, in the order they are looked at: LUA and
  // LSV (lua/ and every addon's lua/, then the gamemodes folders), GAME (the
  // game folder and every addon's root), MOD (the game folder), DATA (its
  // data/). Names are taken in any case; an unknown one has none.
  std::vector<Root> roots(std::string_view path) const;

  // The first existing file or folder name (a clean name) is under path,
  // if it is one that stays inside the game folder once links are followed.
  std::optional<std::filesystem::path> find(const std::string& name, std::string_view path,
                                            Root* root = nullptr) const;

  // Whether file, existing or not (its nearest existing folder then),
  // stays inside the game folder once links are followed.
  bool contains(const std::filesystem::path& file) const;

 private:
  std::filesystem::path folder_;
  std::vector<std::string> addons_;
};

// The clean form of a name given to the file library or include: '/'
// between parts (a '\' taken as one), no empty or "." parts, no leading '/'.
// Refused, with why set: a part "..", a ':' (drives, streams), control
// characters, parts of dots or ending in a dot or space, and the names
// Windows keeps for devices (CON, NUL, COM1...), so that a name means the
// same file on every system.
std::optional<std::string> cleanName(std::string_view name, std::string& why);
