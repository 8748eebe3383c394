// luahost: the engine's runner over the stand-in host. Runs chunks and
// modules named on the command line, a script, the prompt, with require able
// to load module libraries from a bin folder.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include "console_output.h"
#elif defined(__APPLE__)
#include <mach-o/dyld.h>

#include <cstdint>
#endif

#include "chunk_call.h"
#include "host_state.h"
#include "luahost_settings.h"
#include "prompt.h"
#include "prompt_input.h"
#include "terminal.h"
#include "test_run.h"
#include "world.h"

namespace {

// Reads the command line into Options, builds one Lua world (a client's too with --client), runs
// what was asked for and turns the outcome into an exit status. The entry point hands UTF-8
// arguments to run, which parses them, settles the module folder and realm, creates the worlds and
// states, and enters runSession through lua_cpcall. A Session struct carries pointers across that
// C boundary and brings the statuses back. The helpers for scripts, -e, -l and LUA_INIT each load,
// call and report, and a nonzero result from one ends the session before its frames run.
constexpr char kUsage[] =
    "usage: luahost [--bin DIR] [--realm client|server] [--game DIR [--client]]\n"
    "               [--timeout SECONDS] [--fast] [+NAME VALUE] [-e CHUNK] [-l NAME]\n"
    "               [-i] [-v] [--] [SCRIPT | -] [ARG...]\n"
    "       luahost --test PROJECT --gluatest DIR [--addons DIR] [--overrides DIR]\n"
    "               [--junit FILE] [--client] [--fast] [--timeout SECONDS]\n"
    "               [+NAME VALUE]\n";

// Printed by --help after kUsage; the usage errors print kUsage alone. The order of steps and the
// exit statuses described here are carried out by runSession and run, so a change there needs one
// here.
constexpr char kHelp[] =
    "Runs Lua with the standard libraries open and require able to load module\n"
    "libraries (gmcl_NAME_PLATFORM.dll, or gmsv_ for the server) from DIR. The\n"
    "-e and -l options run in the order given, then SCRIPT, its arguments in the\n"
    "global table arg and in '...'. With no SCRIPT, -e or -v: the prompt when\n"
    "standard input is a terminal, else standard input runs as the script.\n"
    "\n"
    "  -e CHUNK        run the Lua code CHUNK\n"
    "  -l NAME         require the module NAME (a module library or a Lua file)\n"
    "  -i              start the prompt after SCRIPT (and print the version)\n"
    "  -v              print the version\n"
    "  -               SCRIPT is standard input\n"
    "  --bin DIR       folder of module libraries (default: lua/bin beside luahost)\n"
    "  --realm REALM   client (default) or server: which modules require loads\n"
    "  --game DIR      run the game folder DIR as a dedicated server: the server\n"
    "                  realm, modules from DIR/lua/bin, its autorun files, gamemode\n"
    "                  (+gamemode NAME, default sandbox), scripted entities\n"
    "                  (lua/entities/) and weapons (lua/weapons/), frames until\n"
    "                  closed; +map NAME names the map (it has no geometry),\n"
    "                  +maxplayers N the player slots for bots (default 16)\n"
    "  --client        with --game or --test: one client connects once the server\n"
    "                  has started, a Lua state of the client realm that runs only\n"
    "                  the files the server sent it (AddCSLuaFile, autorun/, ...),\n"
    "                  its modules gmcl_ from the same bin folder; net messages, user\n"
    "                  info and replicated settings go between the two, and the\n"
    "                  client is a human player on the server (+client_name NAME,\n"
    "                  +client_steamid ID); each error report names its realm\n"
    "  --fast          frames back to back: game time (CurTime, timers) a tick a\n"
    "                  frame, no wait between them; SysTime and RealTime stay real\n"
    "  --timeout SECONDS  end a run still going after SECONDS (exit status 3)\n"
    "  +NAME VALUE     set the setting NAME (also one made later), or run the\n"
    "                  command NAME with VALUE once start-up is done\n"
    "  --version       print the version and exit\n"
    "  --help          print this text and exit\n"
    "  --              end of the options: what follows is SCRIPT and its arguments\n"
    "\n"
    "At the prompt ('> ', or '>> ' for more of an unfinished chunk) a statement\n"
    "runs and an expression's values are printed; Ctrl-C stops a running chunk,\n"
    "end of input (Ctrl-D; Ctrl-Z Enter on Windows) or os.exit() leaves. The JIT\n"
    "compiler is off at the prompt, so that Ctrl-C can stop any loop.\n"
    "\n"
    "Environment: LUAHOST_BIN and LUAHOST_REALM stand in for --bin and --realm\n"
    "when those are not given; LUA_INIT runs first (@FILE: the file FILE);\n"
    "LUA_PATH and LUA_CPATH replace package.path and package.cpath (;; in them:\n"
    "the default). C modules (luaopen_NAME) load only along absolute entries of\n"
    "package.cpath.\n"
    "\n"
    "HTTP requests (HTTP, http.Fetch, http.Post) go out through libcurl on Linux\n"
    "(Debian's libcurl4, loaded by the first request) and WinHTTP on Windows, only\n"
    "to http and https; +http_offline 1 forbids them all: each fails, \"offline\".\n"
    "\n"
    "After everything else, frames run in real time (66 a second: the Tick hook on\n"
    "the server, each player's user command, the entities' Think, the Think hook,\n"
    "the timers due; an entity removed is gone at the frame's end) for as long as\n"
    "a timer, an HTTP request or a file.AsyncRead is pending, or with --game until\n"
    "engine.CloseServer() or the quit command; then the ShutDown hook, and requests\n"
    "still running are cancelled.\n"
    "An error in a hook, a timer, a command, a setting's change callback, an autorun\n"
    "file or a file include runs (compiling or running it) is reported with its\n"
    "traceback and the run goes on: include then returns nothing. include looks next\n"
    "to the file that calls it (SCRIPT's own folder for SCRIPT), then in the game\n"
    "folder's lua/, each addon's lua/ and gamemodes/ (the working folder's without\n"
    "--game).\n"
    "\n"
    "The sql library's database (and cookie's values in it) is the SQLite file\n"
    "sv.db in the game folder, or in the working folder without --game: made on\n"
    "first use, and kept between runs; --client's client has its own, cl.db.\n"
    "\n"
    "Exit status: 0 when everything ran, 1 on a Lua error (a module's gmod13_close\n"
    "raising one included), an error reported while the run went on (ErrorNoHalt\n"
    "included) or output that could not be written, 2 on a usage error, 3 when\n"
    "--timeout ended the run; os.exit(N) gives N, at once.\n"
    "\n"
    "--test PROJECT runs a project's suite under the test framework checked out in\n"
    "the --gluatest DIR, as the game's CI runs it, on a scratch game folder (the\n"
    "project is never written to): PROJECT holding garrysmod/ is a server folder,\n"
    "gamemodes/ its contents, gamemode/ a gamemode (named by the first line of its\n"
    "NAME.txt holding \"base\"), lua/ an addon (addons/ its folder's name in lower\n"
    "case). Each owner/name[@branch] line of its gluatest_requirements.txt is the\n"
    "checkout in --addons DIR named by the name in lower case; its\n"
    "gluatest_custom.cfg's \"name value\" lines are settings, before the command\n"
    "line's. The server starts with +maxplayers 12, the realm server, modules from\n"
    "the game folder's lua/bin, --timeout 120 unless given; --overrides DIR is laid\n"
    "over the game folder; --client connects a client, whose cases the framework\n"
    "runs after the server's. The results come from the framework's hooks: a line for\n"
    "each failure (with GITHUB_ACTIONS set, a workflow annotation too, its file\n"
    "relative to PROJECT), a summary line, and with --junit FILE a JUnit XML file.\n"
    "Exit status: 0 when every case passed, 1 when a case failed or a file errored\n"
    "(or any error was reported), 2 on a usage error or a project that cannot be\n"
    "laid out (a missing requirement), 3 when the time ran out, 4 when the runner\n"
    "never finished (the server closed first).\n";

namespace fs = std::filesystem;

void printVersion() { printText(stdout, "luahost (vesk %s)\n", VESK_VERSION); }

// What the command line asks for; argv's strings outlive it.
struct Options {
  struct Action {
    char option;  // 'e': run text as a chunk, 'l': require it
    // Points into argv, never at a copy. For an attached value it points inside the option itself:
    // -eCHUNK gives the text two characters in.
    const char* text;
  };
  // The folder of module libraries and the realm, which is held as the file prefix (gmcl or gmsv),
  // not as the word given to --realm.
  ModuleSearch search;
  WorldOptions world;
  bool testing = false;  // --test
  TestRunOptions test;
  std::vector<Action> actions;  // in the order given
  bool prompt = false;          // -i
  bool version = false;         // -v, -i
  // Kept apart from actions because -e stops standard input from being read as the script, while
  // -l alone does not.
  bool chunks = false;          // any -e
  bool realmGiven = false;      // --realm
  bool client = false;          // --client
  bool binGiven = false;        // --bin
  bool timeoutGiven = false;    // --timeout
  // Index 0 can stand for none because argv[0] is the program, and parsing starts at 1.
  int script = 0;               // argv's index of SCRIPT; 0 for none
  bool scriptIsInput = false;   // SCRIPT is -
};

// Parses argv into options; returns -1 to go on, or the status to exit with.
int parseOptions(int argc, char** argv, Options& options) {
  // When the loop ends, index is at SCRIPT, or equal to argc when there is none.
  int index = 1;
  // The test run's options that name something, and where they go.
  const struct {
    const char* option;
    // A pointer to a member, so one branch of the loop can store the value of whichever option
    // matched.
    std::string TestRunOptions::*field;
  } testOptions[] = {{"--test", &TestRunOptions::project},
                     {"--gluatest", &TestRunOptions::framework},
                     {"--addons", &TestRunOptions::addons},
                     {"--overrides", &TestRunOptions::overrides},
                     {"--junit", &TestRunOptions::junit}};
  // Remembered rather than rejected on the spot, since --test may still follow later on the
  // command line.
  const char* testOnly = nullptr;  // the first of those but --test
  // Stops at the first argument that starts with neither sign, an empty one included, and takes
  // that as SCRIPT. Options written after SCRIPT are therefore left for the script: in "-v a.lua
  // -e", the -e is its argument.
  for (; index < argc && (argv[index][0] == '-' || argv[index][0] == '+'); ++index) {
    const char* option = argv[index];
    if (option[0] == '+') {
      // +name value, as a dedicated server's command line has them.
      if (option[1] == '\0' || index + 1 >= argc) {
        printText(stderr, "luahost: %s needs a name and a value\n%s", option, kUsage);
        return 2;
      }
      // The name loses its plus sign and the value is taken as it stands, even when it begins with
      // - or +. Pairs keep their order and repeated names are kept too.
      options.world.commandLine.emplace_back(option + 1, argv[++index]);
      continue;
    }
    if (std::strcmp(option, "--help") == 0) {
      // The size leaves out the terminating zero byte that sizeof counts for an array.
      writeText(stdout, kUsage, sizeof kUsage - 1);
      writeText(stdout, kHelp, sizeof kHelp - 1);
      return 0;
    }
    if (std::strcmp(option, "--version") == 0) {
      printVersion();
      return 0;
    }
    if (std::strcmp(option, "--") == 0) {
      ++index;
      break;
    }
    if (std::strcmp(option, "-") == 0) {
      // Index is not advanced, so it still points at "-" and becomes options.script below. The
      // arguments after it then reach the chunk just as they would a named script's.
      options.scriptIsInput = true;
      break;
    }
    if (std::strcmp(option, "--client") == 0) {
      options.client = true;
      continue;
    }
    if (std::strcmp(option, "--fast") == 0) {
      options.world.fast = true;
      continue;
    }
    if (std::strcmp(option, "-i") == 0 || std::strcmp(option, "-v") == 0) {
      // Either option turns on the version, but only -i asks for the prompt. The "or" keeps a
      // prompt asked for earlier when -v follows.
      options.prompt = options.prompt || option[1] == 'i';
      options.version = true;
      continue;
    }
    // -e and -l take their value attached (-eCHUNK) or as the next argument.
    const bool action = (option[1] == 'e' || option[1] == 'l');
    // Ends at std::end when the option is not one of the test run's; the code below uses that both
    // to decide whether a value is needed and to choose the branch.
    const auto testOption = std::find_if(
        std::begin(testOptions), std::end(testOptions),
        [option](const auto& entry) { return std::strcmp(option, entry.option) == 0; });
    // Long options cannot be mistaken for -e or -l, as their second character is a dash. Every
    // branch below that reads argv[++index] for a value is listed here.
    const bool takesValue =
        action || testOption != std::end(testOptions) || std::strcmp(option, "--bin") == 0 ||
        std::strcmp(option, "--realm") == 0 || std::strcmp(option, "--timeout") == 0 ||
        std::strcmp(option, "--game") == 0;
    const bool attached = action && option[2] != '\0';
    // This one check covers the reads of argv[++index] further down: past it, either the value is
    // attached or a next argument exists. An option added with a value has to join takesValue
    // first.
    if (takesValue && !attached && index + 1 >= argc) {
      printText(stderr, "luahost: %s needs a value\n%s", option, kUsage);
      return 2;
    }
    if (testOption != std::end(testOptions)) {
      const char* value = argv[++index];
      if (value[0] == '\0') {
        printText(stderr, "luahost: %s needs a name, not an empty one\n%s", option, kUsage);
        return 2;
      }
      // Given twice, an option keeps its last value.
      options.test.*testOption->field = value;
      if (testOption == std::begin(testOptions)) {
        options.testing = true;
      } else if (testOnly == nullptr) {
        testOnly = option;
      }
      continue;
    }
    if (action) {
      // With -e "x=1" the next argument is consumed; with -ex=1 the text starts at option + 2 and
      // index stays, so the following argument is read as an option again.
      options.actions.push_back({option[1], attached ? option + 2 : argv[++index]});
      options.chunks = options.chunks || option[1] == 'e';
      continue;
    }
    if (std::strcmp(option, "--bin") == 0) {
      options.search.binDir = argv[++index];
      options.binGiven = true;
      if (options.search.binDir.empty()) {
        printText(stderr, "luahost: --bin needs a folder, not an empty name\n%s", kUsage);
        return 2;
      }
      // The folder is checked while parsing, so a bad one is a usage error before a Lua state
      // exists. The second argument is the name of the setting the folder came from.
      if (const std::string problem = binFolderProblem(options.search.binDir, "--bin");
          !problem.empty()) {
        printText(stderr, "luahost: %s\n%s", problem.c_str(), kUsage);
        return 2;
      }
      continue;
    }
    if (std::strcmp(option, "--realm") == 0) {
      const char* realm = argv[++index];
      // Turns the word into the module prefix stored in search.realm; null means that the word is
      // not a realm.
      const char* prefix = realmPrefix(realm);
      if (prefix == nullptr) {
        printText(stderr, "luahost: unknown realm: %s (client or server)\n%s", realm, kUsage);
        return 2;
      }
      options.search.realm = prefix;
      options.realmGiven = true;
      continue;
    }
    if (std::strcmp(option, "--game") == 0) {
      options.world.game = true;
      options.world.gameDir = argv[++index];
      continue;
    }
    if (std::strcmp(option, "--timeout") == 0) {
      const char* text = argv[++index];
      char* end = nullptr;
      options.world.timeout = std::strtod(text, &end);
      // Refuses text with no number at its start, text left over after it ("5s" stops at the s),
      // and values out of range. The form !(timeout > 0) also catches NaN, which a test for <= 0
      // would let through; infinity fails the upper limit.
      if (end == text || *end != '\0' || !(options.world.timeout > 0) ||
          options.world.timeout > 1e9) {
        printText(stderr, "luahost: --timeout needs a number of seconds above 0, not '%s'\n%s",
                  text, kUsage);
        return 2;
      }
      options.timeoutGiven = true;
      continue;
    }
    printText(stderr, "luahost: unknown option: %s\n%s", option, kUsage);
    return 2;
  }
  // The checks that concern several options wait until the loop is over, so the options may come
  // in any order.
  if (options.client && !options.world.game && !options.testing) {
    printText(stderr, "luahost: --client needs --game DIR or --test PROJECT\n%s", kUsage);
    return 2;
  }
  if (index < argc) options.script = index;
  // The world learns the script's name only when there is a file; for "-" the field stays as it
  // was.
  if (options.script != 0 && !options.scriptIsInput) options.world.script = argv[options.script];
  if (testOnly != nullptr && !options.testing) {
    printText(stderr, "luahost: %s belongs to a test run (--test PROJECT)\n%s", testOnly, kUsage);
    return 2;
  }
  if (options.testing) {
    // Names the first conflict found, in this order, for the message. -i needs no entry of its
    // own, because it sets version as well.
    const char* other = options.world.game         ? "--game"
                        : options.script != 0      ? "a script"
                        : !options.actions.empty() ? "-e or -l"
                        : options.version          ? "-i or -v"
                                                   : nullptr;
    if (other != nullptr) {
      printText(stderr, "luahost: --test runs the project's suite alone, not beside %s\n%s", other,
                kUsage);
      return 2;
    }
    if (options.test.framework.empty()) {
      printText(stderr, "luahost: --test needs --gluatest DIR, the test framework's checkout\n%s",
                kUsage);
      return 2;
    }
    // As the game's CI starts its server: for two minutes at most.
    if (!options.timeoutGiven) options.world.timeout = 120;
    if (!options.realmGiven) options.search.realm = "gmsv";
  }
  // A game folder starts as a dedicated server does, with its own modules.
  if (options.world.game) {
    if (!options.realmGiven) options.search.realm = "gmsv";
    if (!options.binGiven) {
      // For --game g this is the folder lua/bin under g. Filling binDir now also keeps run from
      // falling back to the folder beside the program.
      options.search.binDir = utf8FromPath(pathFromUtf8(options.world.gameDir) / "lua" / "bin");
    }
  }
  return -1;
}

// The program's own file, asked of the system; empty, with the reason in
// why, when the system cannot tell. Never guessed from argv[0], which a
// program started through PATH would resolve against the working folder.
fs::path programFile(std::string& why) {
#if defined(_WIN32)
  // A returned length equal to the buffer's size means the name was cut short, so the buffer
  // doubles (260, 520, 1040, ...) until the length is smaller than it. Only then is the name
  // trimmed to its real length.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) {
      why = "GetModuleFileNameW failed with error " + std::to_string(GetLastError());
      return {};
    }
    if (length < name.size()) {
      name.resize(length);
      return fs::path(name);
    }
    name.resize(name.size() * 2);
  }
#elif defined(__APPLE__)
  // The first call, with no room, only stores the needed size, terminating zero included. The
  // string of that size then holds the name and its zero, which is why c_str() is used below
  // instead of the whole string.
  std::uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::string name(size, '\0');
  if (_NSGetExecutablePath(name.data(), &size) != 0) {
    why = "_NSGetExecutablePath failed";
    return {};
  }
  std::error_code error;
  // Resolves symbolic links, so the default module folder is looked for beside the real file, not
  // beside a link to it.
  fs::path file = fs::canonical(name.c_str(), error);
  if (error) why = name.c_str() + std::string(": ") + error.message();
  return error ? fs::path() : file;
#else
  std::error_code error;
  // The link names the running program; resolving it gives the file's real path, whatever the
  // working folder is.
  fs::path file = fs::canonical("/proc/self/exe", error);
  if (error) why = "/proc/self/exe: " + error.message();
  return error ? fs::path() : file;
#endif
}

// The client's world beside the server's: the same game folder, and of the
// server's command line only what tells it the game it joins.
WorldOptions clientWorldOptions(const WorldOptions& server) {
  // Takes the server's network pointer, so run must set that before it calls here. Options not
  // copied, such as fast and timeout, keep their defaults in the client's world.
  WorldOptions client;
  client.server = false;
  client.game = true;
  client.gameDir = server.gameDir;
  client.network = server.network;
  client.twoRealms = true;
  for (const auto& pair : server.commandLine) {
    std::string name = pair.first;
    // Names are matched without regard to case, so +MaxPlayers counts as maxplayers, but the pair
    // is passed on as it was written. The cast to unsigned char is needed because tolower is
    // undefined for negative values, which UTF-8 bytes can be in a signed char.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "gamemode" || name == "map" || name == "maxplayers" || name == "client_name" ||
        name == "client_steamid") {
      client.commandLine.push_back(pair);
    }
  }
  return client;
}

// Everything below runs inside the engine's protected calls: no C++ object
// with a destructor lives in these frames, so an error the engine raises
// (out of memory) passes none.

// The global arg: the script at 0, its arguments after it, the program and
// the options before it at negative indexes (all of them without a script).
void setArgTable(lua_State* thread, int argc, char** argv, int script) {
  // For "luahost -e x s.lua a" script is 3, so luahost lands at -3, -e at -2, x at -1, s.lua at 0
  // and a at 1. Without a script zero is argc, and the same line gives indexes -3 to -1.
  const int zero = script != 0 ? script : argc;
  // The sizes only reserve room: the array part for indexes 1 and up, the hash part for 0 and the
  // negative ones.
  lua_createtable(thread, argc - zero, zero + 1);
  for (int i = 0; i < argc; ++i) {
    lua_pushstring(thread, argv[i]);
    lua_rawseti(thread, -2, i - zero);
  }
  lua_setglobal(thread, "arg");
}

std::FILE* openForReading(const char* name) {
#ifdef _WIN32
  // By its UTF-8 name, which the C library's fopen does not take here.
  try {
    return _wfopen(pathFromUtf8(name).c_str(), L"rb");
  } catch (const std::exception&) {
    // A name that cannot be converted fails like a file that cannot be opened. Setting errno gives
    // loadScript a reason to print, and catching here keeps the exception out of the engine's
    // frames.
    errno = EILSEQ;
    return nullptr;
  }
#else
  return std::fopen(name, "rb");
#endif
}

// Plain data with no destructor, as the frames below require. The buffer lives in loadScript's
// frame because the engine reads each piece after readScript has returned it.
struct ScriptReader {
  std::FILE* file;
  char buffer[BUFSIZ];
};

// The engine calls this until it returns null. A read error also gives size 0 and so looks like
// the end of the file here; loadScript tells the two apart with ferror.
const char* readScript(lua_State*, void* data, std::size_t* size) {
  auto* reader = static_cast<ScriptReader*>(data);
  *size = std::fread(reader->buffer, 1, sizeof reader->buffer, reader->file);
  return *size > 0 ? reader->buffer : nullptr;
}

// Loads the script file name, or standard input for none, as luaL_loadfile
// does; the engine's loader skips a first line starting with #.
int loadScript(lua_State* thread, const char* name) {
  ScriptReader reader;
  reader.file = name != nullptr ? openForReading(name) : stdin;
  if (reader.file == nullptr) {
    lua_pushfstring(thread, "cannot open %s: %s", name, std::strerror(errno));
    return LUA_ERRFILE;
  }
  if (name != nullptr) {
    // The @ marks the chunk name as a file name for messages and tracebacks; the = below makes the
    // engine show "stdin" as it is.
    lua_pushfstring(thread, "@%s", name);
  } else {
    lua_pushliteral(thread, "=stdin");
  }
  // The chunk name stays on the stack during the load, since lua_tostring's pointer is good only
  // while the string is there. The next line removes it from under the result.
  const int status = lua_load(thread, readScript, &reader, lua_tostring(thread, -1));
  lua_remove(thread, -2);
  // Taken before fclose, which may change errno.
  const int readError = std::ferror(reader.file) != 0 ? errno : 0;
  if (name != nullptr) std::fclose(reader.file);
  if (readError != 0) {
    // A read that failed midway may still have compiled, as a shortened chunk, or left a syntax
    // error. Either result is dropped in favour of the read error, so half a script never runs.
    lua_pop(thread, 1);
    lua_pushfstring(thread, "cannot read %s: %s", name != nullptr ? name : "stdin",
                    std::strerror(readError));
    return LUA_ERRFILE;
  }
  return status;
}

// Runs the script (standard input for a name of nullptr) with count
// arguments from args.
int runScript(lua_State* thread, const char* name, char** args, int count) {
  int status = loadScript(thread, name);
  if (status == 0) {
    // Pushed above the chunk in order, where call expects them; they arrive in the script as
    // '...'. Skipped on a load error, so the message stays on top for report.
    for (int i = 0; i < count; ++i) lua_pushstring(thread, args[i]);
    status = call(thread, count, 0);
  }
  return report(thread, status);
}

// Returns 0 on success, so that runSession can stop at the first action that fails. A syntax error
// and a run-time error end up at the same report call.
int runAction(lua_State* thread, const Options::Action& action) {
  int status = 0;
  if (action.option == 'e') {
    status = luaL_loadbuffer(thread, action.text, std::strlen(action.text), "=(command line)");
    if (status == 0) status = call(thread, 0, 0);
  } else {
    // Looked up afresh for each -l, so a require replaced by LUA_INIT or by an earlier -e is the
    // one called.
    lua_getglobal(thread, "require");
    lua_pushstring(thread, action.text);
    status = call(thread, 1, 0);
  }
  return report(thread, status);
}

// LUA_INIT, as the engine's runner has it: @FILE runs the file, any other
// text runs as a chunk, before everything the command line asks for.
int runInit(lua_State* thread, const char* init) {
  if (init == nullptr) return 0;
  int status = init[0] == '@' ? loadScript(thread, init + 1)
                              : luaL_loadbuffer(thread, init, std::strlen(init), "=LUA_INIT");
  if (status == 0) status = call(thread, 0, 0);
  return report(thread, status);
}

// Lives in run's frame and is reached from runSession through a light userdata, so nothing here is
// owned. It is also the only way results come back, as lua_cpcall discards what the function
// returns.
struct Session {
  const Options* options;
  World* world;
  World* client;  // --client; else null
  lua_State* clientThread;
  TestRun* testRun;  // null unless --test
  int testStatus;
  int argc;
  char** argv;
  const char* init;  // LUA_INIT; null when it is not set
  int status;
};

// Everything the command line asks for, in its order, in protected mode.
int runSession(lua_State* thread) {
  // lua_cpcall passes the pointer as the sole argument; the stack is then emptied for the steps
  // below.
  auto* session = static_cast<Session*>(lua_touserdata(thread, 1));
  lua_settop(thread, 0);
  const Options& options = *session->options;
  // Stays 1 unless the last step is reached. The "return 0" on the early exits is the number of
  // Lua results, not success, so an exit in the middle still ends in failure.
  session->status = 1;
  setArgTable(thread, session->argc, session->argv, options.script);
  session->world->open(thread);
  if (session->testRun != nullptr) session->testRun->open(thread);
  // Runs after the world is open, so LUA_INIT can use what that set up, but before startUp. A
  // failure means start-up never happens.
  if (runInit(thread, session->init) != 0) return 0;
  session->world->startUp(thread);
  if (options.version) printVersion();
  for (const Options::Action& action : options.actions) {
    if (runAction(thread, action) != 0) return 0;
  }
  if (options.script != 0) {
    const char* name = options.scriptIsInput ? nullptr : session->argv[options.script];
    const int first = options.script + 1;
    if (runScript(thread, name, session->argv + first, session->argc - first) != 0) return 0;
  }
  // The prompt's outcome is not examined: after it is left, the session goes on to the frames.
  if (options.prompt) {
    runPrompt(thread);
  } else if (options.script == 0 && !options.chunks && !options.version && !options.world.game) {
    if (inputIsTerminal()) {
      printVersion();
      runPrompt(thread);
    } else if (runScript(thread, nullptr, nullptr, 0) != 0) {
      return 0;
    }
  }
  // Connected only after the scripts and the prompt are done, just before frames begin.
  if (session->client != nullptr) {
    session->world->connect(thread, *session->client, session->clientThread);
  }
  session->world->runFrames(thread);
  if (session->testRun != nullptr) {
    // Asked for after the frames have ended, with word of whether time ran out. When an earlier
    // step failed this is not reached and testStatus keeps its 0.
    session->testStatus =
        session->testRun->report(thread, session->world->status() == World::kTimedOut);
  }
  session->status = 0;
  return 0;
}

}  // namespace

// The command line, its arguments in UTF-8.
int run(int argc, char** argv) {
  std::atexit(checkStandardOutput);
#ifdef _WIN32
  // Registered after the check of standard output, so run before it at exit.
  showUtf8OnConsole();
#endif
  Options options;
  // Only -1 means go on; 0 from --help or --version ends the program here too.
  if (const int status = parseOptions(argc, argv, options); status >= 0) return status;
  // Outlives the world and the state, whose modules may come from its folder.
  std::optional<TestRun> testRun;
  if (options.testing) {
    const std::optional<std::string> actions = environmentValue("GITHUB_ACTIONS");
    options.test.annotate = actions && !actions->empty();
    try {
      // An exception thrown while the run is being set up ends here with status 2. The options are
      // moved in, so options.test is not to be read afterwards, apart from being destroyed.
      testRun.emplace(std::move(options.test));
    } catch (const std::exception& error) {
      printText(stderr, "luahost: %s\n", error.what());
      return 2;
    }
    options.world.game = true;
    options.world.gameDir = utf8FromPath(testRun->folder());
    if (!options.binGiven) options.search.binDir = utf8FromPath(testRun->folder() / "lua" / "bin");
    // The game's CI's player limit, then the project's settings, then the
    // command line's, the last of a name deciding.
    std::vector<std::pair<std::string, std::string>> commandLine = {{"maxplayers", "12"}};
    commandLine.insert(commandLine.end(), testRun->settings().begin(), testRun->settings().end());
    commandLine.insert(commandLine.end(), options.world.commandLine.begin(),
                       options.world.commandLine.end());
    options.world.commandLine = std::move(commandLine);
  }
  // The folder counts as given when --bin, --game or --test has filled it, not just for --bin. The
  // realm counts only when --realm was used.
  if (const std::string problem =
          searchFromEnvironment(options.search, !options.search.binDir.empty(), options.realmGiven);
      !problem.empty()) {
    printText(stderr, "luahost: %s\n%s", problem.c_str(), kUsage);
    return 2;
  }
  if (options.search.binDir.empty()) {
    // The lua/bin folder beside luahost, the layout of the game and of a
    // build tree.
    std::string why;
    const fs::path self = programFile(why);
    if (self.empty()) {
      printText(stderr,
                "luahost: cannot find the folder luahost is in (%s), so there is no default "
                "bin folder: give one with --bin DIR\n",
                why.c_str());
      return 2;
    }
    options.search.binDir = utf8FromPath(self.parent_path() / "lua" / "bin");
  }

  try {
    // Kept in this scope because Session holds only a pointer to its characters.
    const std::optional<std::string> init = environmentValue("LUA_INIT");
    // Decided after the environment has been read, so a realm chosen there counts as well.
    options.world.server = options.search.realm == "gmsv";
    // The worlds outlive the states, whose functions they serve.
    Network network;
    // Locals are destroyed in reverse order: the server's state, its world, the client's state,
    // the client's world, then the network that both worlds point to. Moving a declaration changes
    // that order.
    std::optional<World> client;
    std::optional<HostState> clientHost;
    if (options.client) {
      options.world.server = true;
      options.world.network = &network;
      options.world.twoRealms = true;
      // Has to come after the network is set and before options.world is moved into the server's
      // world further down.
      WorldOptions clientOptions = clientWorldOptions(options.world);
      if (testRun) {
        clientOptions.opened = [&testRun](lua_State* thread) { testRun->openClient(thread); };
      }
      client.emplace(std::move(clientOptions));
      // A copy, as the server's state still needs the original; only the realm differs, so both
      // load from the same folder.
      ModuleSearch clientSearch = options.search;
      clientSearch.realm = "gmcl";
      clientHost.emplace(std::move(clientSearch));
    }
    World world(std::move(options.world));
    HostState host(std::move(options.search));
    Session session{&options,
                    &world,
                    client ? &*client : nullptr,
                    clientHost ? clientHost->lua() : nullptr,
                    testRun ? &*testRun : nullptr,
                    0,
                    argc,
                    argv,
                    init ? init->c_str() : nullptr,
                    1};
    int status = lua_cpcall(host.lua(), runSession, &session);
    // A nonzero status from lua_cpcall is an error that escaped the steps' own calls, and gives 1.
    // Otherwise session.status tells whether the last step was reached.
    status = report(host.lua(), status) != 0 ? 1 : session.status;
    // The world's own status counts only if the session itself went through, so an earlier failure
    // is not replaced.
    if (status == 0) status = world.status();
    // The suite's verdict replaces 0 or 1 but no other status. For example, a world status of 1
    // with a testStatus of 4 exits with 4, while a world status of 3 stays 3.
    if (testRun && (status == 0 || status == 1) && session.testStatus != 0) {
      status = session.testStatus;
    } else if (testRun && status == 1 && session.status == 0) {
      printText(stderr, "luahost: every case passed, but errors were reported (above)\n");
    }
    // Done before the modules close, so that waiting output is written ahead of the errors printed
    // below.
    flushOutput();
    if (clientHost) {
      // A closing error makes the status 1 even if the run had another one. Only os.exit and the
      // earlier returns bypass this.
      for (const std::string& error : clientHost->closeModules()) {
        printText(stderr, "luahost: client: %s\n", error.c_str());
        status = 1;
      }
    }
    for (const std::string& error : host.closeModules()) {
      printText(stderr, "luahost: %s%s\n", options.client ? "server: " : "", error.c_str());
      status = 1;
    }
    // The status is settled before the locals are destroyed.
    return status;
  } catch (const std::invalid_argument& error) {
    // Has to stand before the std::exception handler, which would catch it as well; here it counts
    // as a usage error and gives 2 instead of 1.
    printText(stderr, "luahost: %s\n%s", error.what(), kUsage);
    return 2;
  } catch (const std::exception& error) {
    printText(stderr, "luahost: %s\n", error.what());
    return 1;
  }
}

#ifdef _WIN32
// The arguments as the system has them, in UTF-16, whatever the code page.
int main() {
  int argc = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (wide == nullptr) {
    printText(stderr, "luahost: cannot read the command line\n");
    return 2;
  }
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    try {
      args.push_back(utf8FromPath(fs::path(wide[i])));
    } catch (const std::exception&) {
      // A lone surrogate, which the system allows and no UTF-8 text holds.
      printText(stderr, "luahost: argument %d is not valid UTF-16\n", i);
      LocalFree(wide);
      return 2;
    }
  }
  LocalFree(wide);
  std::vector<char*> argv;
  // The pointers are taken only once args is complete: growing the vector can move the strings,
  // and a short string's characters live inside the string object. args then lives until run
  // returns, which Options relies on.
  for (std::string& arg : args) argv.push_back(arg.data());
  // Ends the array with a null pointer, as a standard argv does; argc does not count it.
  argv.push_back(nullptr);
  return run(argc, argv.data());
}
#else
int main(int argc, char** argv) { return run(argc, argv); }
#endif
