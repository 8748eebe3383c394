/*
 * Builds a temporary game folder for a test run and connects the embedded Lua test script to it.
 * The constructor copies in the project, the test framework, the listed requirements and, last,
 * the overrides, then reads the project's settings; the destructor removes the folder. open() runs
 * the script in the server's state and keeps its result, the record, in that state's registry.
 * Both relay(), which brings calls over from the client's state, and report() use that record, so
 * open() has to come first. Layout problems are thrown as TestRunError, while report() and relay()
 * raise Lua errors.
 */
#include "test_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string_view>
#include <system_error>

#include "terminal.h"
#include "utf8_path.h"
#include "world.h"
#include "world_libraries.h"

// test_run.lua, compiled in (see CMakeLists.txt).
extern const WorldLibrary kTestRunLua[];

namespace fs = std::filesystem;

namespace {

constexpr char kRequirements[] = "gluatest_requirements.txt";
constexpr char kSettings[] = "gluatest_custom.cfg";
constexpr char kFrameworkAddon[] = "gluatest";

// Only A to Z change. The bytes of a longer UTF-8 sequence are all above 0x7F and pass through,
// whatever the locale.
std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Carriage returns count as blanks because readLines() opens files in binary and splits at "\n"
// alone, which leaves the "\r" of a Windows line end in place.
std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

// An owner's or a repository's name as a folder and a URL part take it: no
// separator, no ".." and nothing an option parser would take for an option.
bool isRepositoryPart(std::string_view part) {
  // The empty test has to come first, as part[0] is read right after it.
  return !part.empty() && part[0] != '-' && part[0] != '.' &&
         part.find("..") == std::string_view::npos &&
         std::all_of(part.begin(), part.end(), isNameCharacter);
}

// A branch or tag: such parts between single slashes.
bool isBranch(std::string_view branch) {
  std::size_t start = 0;
  // The "<=" gives an empty last part its turn: in "main/" the second round starts at 5, the size,
  // finds an empty part and refuses it. An empty branch is refused the same way.
  while (start <= branch.size()) {
    std::size_t end = branch.find('/', start);
    if (end == std::string_view::npos) end = branch.size();
    if (!isRepositoryPart(branch.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

std::string show(const fs::path& path) { return utf8FromPath(path); }

std::vector<std::string> readLines(const fs::path& file) {
  std::ifstream input(file, std::ios::binary);
  if (!input) throw TestRunError(show(file) + ": cannot be read");
  std::vector<std::string> lines;
  for (std::string line; std::getline(input, line);) lines.push_back(line);
  // getline() stops at the end of the file and at a read error alike; bad() tells them apart, so a
  // half-read list is not taken for a whole one.
  if (input.bad()) throw TestRunError(show(file) + ": cannot be read");
  return lines;
}

// Whether path, the links of its existing part followed, is in folder (a
// canonical name).
bool isInside(const fs::path& path, const fs::path& folder) {
  std::error_code error;
  const fs::path real = fs::weakly_canonical(path, error);
  if (error) return false;
  // Compares whole path components, not characters, so /tmp/ab is not inside /tmp/a. The folder
  // itself counts as inside, and a path that cannot be resolved does not.
  return std::mismatch(folder.begin(), folder.end(), real.begin(), real.end()).first ==
         folder.end();
}

void copyEntry(const fs::directory_entry& entry, const fs::path& target, std::error_code& error) {
  // Asked first because is_directory() follows links: a link to a folder would become an empty
  // folder, as the walk in copyTree() does not descend through links.
  if (entry.is_symlink(error)) {
    fs::copy_symlink(entry.path(), target, error);
  } else if (entry.is_directory(error)) {
    fs::create_directories(target, error);
  } else if (!error) {
    // Overwriting is what lets a later tree, such as the overrides, replace files an earlier one
    // brought.
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, error);
  }
}

// A copy of the tree at from in to, inside the scratch folder, made or
// merged into; the checkouts' own .git folders stay behind. Links are copied
// as links (the file library follows none that leads out of the game
// folder), and a link met where a copy goes is replaced, never written
// through.
void copyTree(const fs::path& from, const fs::path& to, const fs::path& scratch) {
  // Checked before anything is created, since a link copied by an earlier call may stand on the
  // way to this target.
  if (!isInside(to, scratch)) throw TestRunError(show(to) + ": leads out of the game folder");
  std::error_code error;
  fs::create_directories(to, error);
  if (error) throw TestRunError(show(to) + ": " + error.message());
  fs::recursive_directory_iterator it(from, error), end;
  for (; !error && it != end; it.increment(error)) {
    const fs::path& source = it->path();
    if (source.filename() == ".git") {
      // Keeps the walk out of a .git folder; the continue also skips a plain file of that name.
      it.disable_recursion_pending();
      continue;
    }
    const fs::path target = to / source.lexically_relative(from);
    std::error_code absent;  // a target not there yet is no link
    // A folder is visited before its contents, so a link standing where a parent folder goes has
    // already given way to a real folder when the files below it are copied.
    if (fs::is_symlink(fs::symlink_status(target, absent))) fs::remove(target, error);
    if (!error) copyEntry(*it, target, error);
    if (error) throw TestRunError(show(source) + ": cannot be copied: " + error.message());
  }
  // An error left here comes from opening or advancing the walk; a failed copy has already thrown.
  if (error) throw TestRunError(show(from) + ": " + error.message());
}

fs::path existingFolder(const std::string& name, const char* what) {
  std::error_code error;
  // The canonical name is absolute and free of "." and links, so a project given as "." still has
  // a real folder name for layOut() to use.
  fs::path folder = fs::canonical(pathFromUtf8(name), error);
  if (error || !fs::is_directory(folder, error)) {
    throw TestRunError(std::string(what) + " " + name + ": not a folder");
  }
  return folder;
}

fs::path makeScratchFolder() {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) throw TestRunError("no folder for temporary files: " + error.message());
  std::random_device device;
  // The clock is mixed in because the standard allows random_device to give the same sequence on
  // each run.
  std::mt19937 random(device() ^ static_cast<unsigned>(
                                     std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "luahost-test-%08x", static_cast<unsigned>(random()));
    // True only when this call made the folder. A folder already there gives false without an
    // error, and the loop tries another name; a real error ends it.
    if (fs::create_directory(base / name, error)) {
      // isInside() compares against a canonical folder, and the system's temporary folder may
      // itself be reached through a link.
      fs::path folder = fs::canonical(base / name, error);
      if (!error) return folder;
    }
    if (error) break;
  }
  throw TestRunError("cannot make a folder in " + show(base) +
                     (error ? ": " + error.message() : std::string()));
}

// A gamemode's folder name: the first line of its info file, the one at the
// project's root that holds "base", its quotes taken off.
std::string gamemodeName(const fs::path& project) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(project, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && it->path().extension() == ".txt") files.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the choice repeatable when several files hold
  // "base".
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::vector<std::string> lines = readLines(file);
    const bool holdsBase = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("\"base\"") != std::string::npos;
    });
    if (!holdsBase) continue;
    const std::string_view line = lines.empty() ? std::string_view() : trim(lines[0]);
    std::string_view name = line;
    // The size test keeps a lone quote from counting as both the opening and the closing one. A
    // quoted "sandbox" is 9 characters, of which the middle 7 are kept.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
      name = name.substr(1, name.size() - 2);
    }
    // The name becomes a folder under gamemodes/, so one with a separator or ".." must not get
    // through.
    if (!isRepositoryPart(name)) {
      throw TestRunError(show(file) + ": the gamemode's name, its first line, is '" +
                         std::string(line) + "', not a folder name");
    }
    return std::string(name);
  }
  throw TestRunError(show(project) +
                     ": a gamemode (gamemode/) needs its info file at its root, NAME.txt holding "
                     "\"base\", whose first line names it");
}

#ifdef _WIN32
std::FILE* openForWriting(const char* name) {
  try {
    // A name that cannot be converted ends as a null file with errno set, just like a failed open,
    // so report() has one kind of failure to handle.
    return _wfopen(pathFromUtf8(name).c_str(), L"wb");
  } catch (const std::exception&) {
    errno = EILSEQ;
    return nullptr;
  }
}
#else
std::FILE* openForWriting(const char* name) { return std::fopen(name, "wb"); }
#endif

}  // namespace

TestRun::TestRun(TestRunOptions options) : options_(std::move(options)) {
  project_ = existingFolder(options_.project, "--test");
  folder_ = makeScratchFolder();
  // The destructor does not run for an object whose constructor throws, so the scratch folder is
  // removed here before the error goes on.
  try {
    layOut();
    readSettings();
  } catch (...) {
    std::error_code error;
    fs::remove_all(folder_, error);
    throw;
  }
}

TestRun::~TestRun() {
  std::error_code error;
  // The overload with an error code is used because a destructor must not throw; a failed removal
  // is ignored.
  fs::remove_all(folder_, error);
}

void TestRun::layOut() {
  std::error_code error;
  const auto holds = [&](const char* name) { return fs::is_directory(project_ / name, error); };
  // The order decides between layouts: a project with both gamemodes/ and lua/ is taken as a
  // server folder's contents, not as an addon. placed_ and within_ record the choice for the
  // script, and load() hands them over.
  if (holds("garrysmod")) {
    copyTree(project_ / "garrysmod", folder_, folder_);
    within_ = "garrysmod/";
  } else if (holds("gamemodes")) {
    copyTree(project_, folder_, folder_);
  } else if (holds("gamemode")) {
    const std::string name = gamemodeName(project_);
    placed_ = "gamemodes/" + name + "/";
    copyTree(project_, folder_ / "gamemodes" / pathFromUtf8(name), folder_);
  } else if (holds("lua")) {
    // A project folder named My-Addon is placed in addons/my-addon/.
    const std::string name = lowerAscii(utf8FromPath(project_.filename()));
    placed_ = "addons/" + name + "/";
    copyTree(project_, folder_ / "addons" / pathFromUtf8(name), folder_);
  } else {
    throw TestRunError("--test " + options_.project +
                       ": not a project: it holds none of garrysmod/ (a server folder), "
                       "gamemodes/ (its contents), gamemode/ (a gamemode) or lua/ (an addon)");
  }

  const fs::path framework = existingFolder(options_.framework, "--gluatest");
  if (!fs::is_directory(framework / "lua", error)) {
    throw TestRunError("--gluatest " + options_.framework +
                       ": not the test framework's checkout (no lua/ in it)");
  }
  const fs::path frameworkAddon = folder_ / "addons" / kFrameworkAddon;
  // Looked for after the project is copied, because copyTree() would merge the two trees without
  // complaint. An addon project whose own folder is called GLuaTest is refused here too, since its
  // name is lowered to the same folder.
  if (fs::exists(frameworkAddon, error)) {
    throw TestRunError("--test " + options_.project + ": the project has an addons/" +
                       kFrameworkAddon + " of its own, where the test framework goes");
  }
  copyTree(framework, frameworkAddon, folder_);
  others_.push_back(std::string("addons/") + kFrameworkAddon + "/");
  placeRequirements();
  // Copied last, so that its files win over those of the project, the framework and the
  // requirements.
  if (!options_.overrides.empty()) {
    copyTree(existingFolder(options_.overrides, "--overrides"), folder_, folder_);
  }
}

// Each line of the list, owner/name or owner/name@branch, is the checkout
// named as the game's CI names its clones: the name in lower case, here a
// folder of --addons. The names are checked as a clone's would be, so that
// a list that would not clone there does not run here.
void TestRun::placeRequirements() {
  std::error_code error;
  const fs::path list = project_ / kRequirements;
  if (!fs::exists(list, error)) return;
  const std::vector<std::string> lines = readLines(list);
  fs::path addons;
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    const std::string_view line = trim(lines[number - 1]);
    if (line.empty() || line[0] == '#') continue;
    const std::string where = std::string(kRequirements) + ", line " + std::to_string(number);
    const std::size_t slash = line.find('/');
    const std::size_t at = line.find('@');
    const std::string_view owner = line.substr(0, slash);
    // In "Owner/Repo@main" the slash is at 5 and the "@" at 10, so the name is the 10 - 5 - 1 = 4
    // characters from 6, "Repo". With the "@" before the slash the length wraps around to a huge
    // one, which substr() cuts to the line's end; the check below refuses such a line.
    const std::string_view name =
        slash == std::string_view::npos
            ? std::string_view()
            : line.substr(slash + 1, at == std::string_view::npos ? at : at - slash - 1);
    // The branch is checked for its form only and plays no part in choosing the checkout.
    const bool branchOk = at == std::string_view::npos || isBranch(line.substr(at + 1));
    if (slash == std::string_view::npos || (at != std::string_view::npos && at < slash) ||
        !isRepositoryPart(owner) || !isRepositoryPart(name) || !branchOk) {
      throw TestRunError(where + ": '" + std::string(line) +
                         "' is not owner/name or owner/name@branch");
    }
    const std::string folder = lowerAscii(std::string(name));
    if (options_.addons.empty()) {
      throw TestRunError(where + ": " + std::string(line) +
                         " is a requirement: give --addons DIR, with its checkout in DIR/" +
                         folder);
    }
    // Resolved at the first requirement, so a list of only comments and blank lines needs no
    // --addons.
    if (addons.empty()) addons = existingFolder(options_.addons, "--addons");
    const fs::path checkout = addons / pathFromUtf8(folder);
    if (!fs::is_directory(checkout, error)) {
      throw TestRunError(where + ": the requirement " + std::string(line) + " is missing: no " +
                         show(checkout));
    }
    const fs::path target = folder_ / "addons" / pathFromUtf8(folder);
    // Also catches two lines that end in one folder: one/Lib and two/lib both ask for addons/lib.
    // The framework's own folder is already taken by now.
    if (fs::exists(target, error)) {
      throw TestRunError(where + ": the requirement " + std::string(line) + " would take addons/" +
                         folder + ", which the project or another requirement has");
    }
    copyTree(checkout, target, folder_);
    others_.push_back("addons/" + folder + "/");
  }
}

// name value a line, as a server's configuration file: the value may be
// quoted; "//" starts a comment outside quotes.
void TestRun::readSettings() {
  std::error_code error;
  const fs::path file = project_ / kSettings;
  if (!fs::exists(file, error)) return;
  const std::vector<std::string> lines = readLines(file);
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    std::string_view line = trim(lines[number - 1]);
    if (line.empty() || line.substr(0, 2) == "//") continue;
    const std::size_t gap = line.find_first_of(" \t");
    const std::string_view name = line.substr(0, gap);
    // A name alone on its line is a setting with an empty value.
    std::string_view value =
        gap == std::string_view::npos ? std::string_view() : trim(line.substr(gap));
    if (!value.empty() && value[0] == '"') {
      const std::size_t close = value.find('"', 1);
      // What follows the closing quote is dropped; without a closing quote the value runs to the
      // end of the line.
      value = value.substr(1, close == std::string_view::npos ? close : close - 1);
    } else {
      // In "8 // slots" the comment is cut first, leaving "8 " for the second trim.
      value = trim(value.substr(0, value.find("//")));
    }
    // The line is neither empty nor led by a blank, so name has a first character. The "-" needs
    // its own test because isNameCharacter() accepts it.
    if (name[0] == '-' || name[0] == '+' ||
        !std::all_of(name.begin(), name.end(), isNameCharacter)) {
      throw TestRunError(std::string(kSettings) + ", line " + std::to_string(number) + ": '" +
                         std::string(name) + "' is not the name of a setting");
    }
    // A setting given twice is added twice, in the file's order.
    settings_.emplace_back(name, value);
  }
}

// Pushes test_run.lua's function and the world table, and the facts
// table, its realm's own left to fill.
void TestRun::load(lua_State* thread) {
  const WorldLibrary& library = kTestRunLua[0];
  if (luaL_loadbuffer(thread, reinterpret_cast<const char*>(library.text), library.size,
                      "@luahost/test_run.lua") != 0) {
    // lua_error() does not return, so load() has to run inside a protected call.
    lua_error(thread);
  }
  World::pushTable(thread);
  // Room for the five fields set below and the relay that openClient() adds.
  lua_createtable(thread, 0, 6);
  lua_pushlstring(thread, placed_.data(), placed_.size());
  lua_setfield(thread, -2, "placed");
  lua_pushlstring(thread, within_.data(), within_.size());
  lua_setfield(thread, -2, "within");
  lua_createtable(thread, static_cast<int>(others_.size()), 0);
  for (std::size_t i = 0; i < others_.size(); ++i) {
    lua_pushlstring(thread, others_[i].data(), others_[i].size());
    lua_rawseti(thread, -2, static_cast<int>(i + 1));
  }
  lua_setfield(thread, -2, "others");
  // The generic form has forward slashes on Windows too.
  const std::u8string folder = folder_.generic_u8string() + u8"/";
  lua_pushlstring(thread, reinterpret_cast<const char*>(folder.data()), folder.size());
  lua_setfield(thread, -2, "folder");
  lua_pushboolean(thread, options_.annotate);
  lua_setfield(thread, -2, "annotate");
}

void TestRun::open(lua_State* thread) {
  load(thread);
  lua_call(thread, 2, 1);
  // The reference keeps the record from being collected. It is a number that means something only
  // in this state's registry, so relay() and report() must look it up there.
  record_ = luaL_ref(thread, LUA_REGISTRYINDEX);
  serverThread_ = thread;
}

void TestRun::openClient(lua_State* thread) {
  load(thread);
  // The closure holds a bare pointer, so this object must stay at its address for as long as the
  // client's state can call relay.
  lua_pushlightuserdata(thread, this);
  lua_pushcclosure(thread, relay, 1);
  lua_setfield(thread, -2, "relay");
  lua_call(thread, 2, 0);
}

// relay(kind, ...) in the client's state: the server's record.take(kind,
// ...), its arguments copied across (strings, numbers, booleans; nil for
// anything else). Both states run on this one thread, the server's waiting
// in its frame loop while the client's frame runs.
int TestRun::relay(lua_State* thread) {
  const auto* run = static_cast<const TestRun*>(lua_touserdata(thread, lua_upvalueindex(1)));
  lua_State* server = run->serverThread_;
  const int count = lua_gettop(thread);
  // The two extra slots cover the record and its take function. The error is raised in the
  // client's state, whose call is the one running.
  if (!lua_checkstack(server, count + 2)) return luaL_error(thread, "the server's stack is full");
  lua_rawgeti(server, LUA_REGISTRYINDEX, run->record_);
  lua_getfield(server, -1, "take");
  lua_remove(server, -2);
  for (int i = 1; i <= count; ++i) {
    // The exact type is asked for because lua_tolstring() would turn a number into a string.
    // Strings go over with their length, which keeps NUL bytes, and nil stands in for other types
    // so that later arguments keep their positions.
    switch (lua_type(thread, i)) {
      case LUA_TSTRING: {
        std::size_t size = 0;
        const char* text = lua_tolstring(thread, i, &size);
        lua_pushlstring(server, text, size);
        break;
      }
      case LUA_TNUMBER:
        lua_pushnumber(server, lua_tonumber(thread, i));
        break;
      case LUA_TBOOLEAN:
        lua_pushboolean(server, lua_toboolean(thread, i));
        break;
      default:
        lua_pushnil(server);
    }
  }
  // The call is protected so that an error in the server's state stops here. Its text is copied to
  // the client's state before the pop, after which the server may collect it, and is then raised
  // there.
  if (lua_pcall(server, count, 0, 0) != 0) {
    const char* error = lua_tostring(server, -1);
    lua_pushstring(thread, error != nullptr ? error : "the server's record failed");
    lua_pop(server, 1);
    return lua_error(thread);
  }
  return 0;
}

int TestRun::report(lua_State* thread, bool timedOut) {
  lua_rawgeti(thread, LUA_REGISTRYINDEX, record_);
  lua_getfield(thread, -1, "report");
  lua_pushboolean(thread, timedOut);
  // Leaves four values: the record at -4, then what was unfinished, the number of failures and the
  // JUnit text at -1.
  lua_call(thread, 1, 3);
  const char* unfinished = lua_tostring(thread, -3);
  const lua_Number failures = lua_tonumber(thread, -2);
  if (!options_.junit.empty()) {
    std::size_t size = 0;
    const char* text = lua_tolstring(thread, -1, &size);
    std::FILE* file = openForWriting(options_.junit.c_str());
    if (file == nullptr) {
      luaL_error(thread, "cannot write the JUnit file %s: %s", options_.junit.c_str(),
                 std::strerror(errno));
    }
    const bool written = std::fwrite(text, 1, size, file) == size;
    // Saved at once, since fclose() may change errno. fclose() also writes out what is still
    // buffered, so a full disk may show only there.
    const int why = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
      luaL_error(thread, "cannot write the JUnit file %s: %s", options_.junit.c_str(),
                 std::strerror(written ? errno : why));
    }
  }
  int status = failures > 0 ? kFailed : 0;
  // An unclean exit outranks failed tests in the status. After a timeout the message is left out
  // and the failures alone decide.
  if (unfinished != nullptr && !timedOut) {
    // Flushed so that the test output written so far comes before the message on standard error.
    std::fflush(stdout);
    printText(stderr, "luahost: the test runner did not exit cleanly: %s\n", unfinished);
    status = kUnfinished;
  }
  // Popped only now because unfinished points into a string that the stack keeps alive.
  lua_pop(thread, 4);
  return status;
}
