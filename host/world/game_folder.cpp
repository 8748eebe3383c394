/*
 * Turns a name and a search path into a real place under one game folder. The constructor fixes
 * the canonical folder and its sorted addons, and the const methods only read these. cleanName
 * works on text alone and should run first, since find joins the name to each folder roots lists
 * and takes the first hit that contains accepts. Text rules stop names that climb, while contains
 * looks at the disk to catch links that lead out.
 */
#include "game_folder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <system_error>

#include "utf8_path.h"

namespace fs = std::filesystem;

namespace {

bool sameText(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool isDeviceName(std::string_view part) {
  // Only the text before the first dot counts, so "nul.txt" is refused like "NUL", while "console"
  // passes.
  const std::string_view stem = part.substr(0, part.find('.'));
  constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view device : plain) {
    if (sameText(stem, device)) return true;
  }
  if (stem.size() == 4 &&
      (sameText(stem.substr(0, 3), "COM") || sameText(stem.substr(0, 3), "LPT")))
    return stem[3] >= '1' && stem[3] <= '9';
  return false;
}

// Why a part of a name is refused; nullptr when it is not.
const char* refusedPart(std::string_view part) {
  if (part == "..") return "'..' climbs out of the search path";
  // The part must not be empty, as back() below needs a character; cleanName skips empty parts
  // before it calls this.
  if (part.find_first_not_of('.') == std::string_view::npos) return "a part of dots alone";
  if (part.back() == '.' || part.back() == ' ') return "a part ending in a dot or space";
  if (isDeviceName(part)) return "a device name";
  return nullptr;
}

}  // namespace

std::optional<std::string> cleanName(std::string_view name, std::string& why) {
  std::string clean;
  std::size_t start = 0;
  // The bound is inclusive, so a name ending in a separator gives one last empty part, which is
  // skipped. "/a//.\b" comes out as "a/b", and an empty name as an empty string, not as a refusal.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    for (const char c : part) {
      if (static_cast<unsigned char>(c) < 0x20 || c == ':') {
        why = c == ':' ? "a ':'" : "a control character";
        return std::nullopt;
      }
    }
    if (const char* reason = refusedPart(part)) {
      why = reason;
      return std::nullopt;
    }
    if (!clean.empty()) clean += '/';
    clean.append(part);
  }
  if (!isUtf8(clean)) {
    why = "not valid UTF-8";
    return std::nullopt;
  }
  return clean;
}

GameFolder::GameFolder(const fs::path& folder) {
  std::error_code error;
  folder_ = fs::canonical(folder, error);
  if (error || !fs::is_directory(folder_, error)) {
    // A path that exists but is a plain file leaves error clear, so the message then has no system
    // reason.
    throw std::invalid_argument("--game " + utf8FromPath(folder) + ": not a folder" +
                                (error ? ": " + error.message() : std::string()));
  }
  // A missing addons folder sets error here and the loop does not run: the game simply has no
  // addons.
  for (fs::directory_iterator it(folder_ / "addons", error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_directory(error)) addons_.push_back(utf8FromPath(it->path().filename()));
  }
  // Directory order is unspecified; sorting makes the addon that wins a lookup the same on each
  // system.
  std::sort(addons_.begin(), addons_.end());
}

std::vector<GameFolder::Root> GameFolder::roots(std::string_view path) const {
  std::vector<Root> roots;
  const auto add = [&](const fs::path& folder, std::string prefix) {
    roots.push_back({folder, std::move(prefix)});
  };
  if (sameText(path, "LUA") || sameText(path, "LSV")) {
    add(folder_ / "lua", "lua/");
    for (const std::string& addon : addons_) {
      add(folder_ / "addons" / pathFromUtf8(addon) / "lua", "addons/" + addon + "/lua/");
    }
    add(folder_ / "gamemodes", "gamemodes/");
    for (const std::string& addon : addons_) {
      add(folder_ / "addons" / pathFromUtf8(addon) / "gamemodes",
          "addons/" + addon + "/gamemodes/");
    }
  } else if (sameText(path, "GAME")) {
    add(folder_, "");
    for (const std::string& addon : addons_) {
      add(folder_ / "addons" / pathFromUtf8(addon), "addons/" + addon + "/");
    }
  } else if (sameText(path, "MOD")) {
    add(folder_, "");
  } else if (sameText(path, "DATA")) {
    add(folder_ / "data", "data/");
  }
  return roots;
}

bool GameFolder::contains(const fs::path& file) const {
  std::error_code error;
  fs::path existing = file;
  // Climbs to something canonical can resolve, since it fails on a path that does not exist.
  while (!fs::exists(existing, error) && existing.has_relative_path()) {
    existing = existing.parent_path();
  }
  const fs::path real = fs::canonical(existing, error);
  if (error) return false;
  // Compares whole path parts, not characters: with the folder /srv/game, /srv/game2/x differs at
  // the second part and is outside.
  const auto [mine, theirs] =
      std::mismatch(folder_.begin(), folder_.end(), real.begin(), real.end());
  return mine == folder_.end();
}

std::optional<fs::path> GameFolder::find(const std::string& name, std::string_view path,
                                         Root* root) const {
  std::error_code error;
  for (Root& candidate : roots(path)) {
    // An empty name means the search path's folder itself. An absolute name would replace
    // candidate.folder in the join, hence the need for a clean one.
    fs::path file = name.empty() ? candidate.folder : candidate.folder / pathFromUtf8(name);
    // A match that links outside is passed over, and the later folders still get their turn.
    if (fs::exists(file, error) && contains(file)) {
      if (root != nullptr) *root = std::move(candidate);
      return file;
    }
  }
  return std::nullopt;
}
