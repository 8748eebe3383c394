// luahost: runs a Lua script in the stand-in host, with require able to load
// module libraries from a bin folder.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>

#include <cstdint>
#endif

#include "host_state.h"

namespace {

constexpr char kUsage[] =
    "usage: luahost [--bin DIR] [--realm client|server] [--] SCRIPT [ARG...]\n";

constexpr char kHelp[] =
    "Runs SCRIPT with the standard Lua libraries open and require able to load\n"
    "module libraries (gmcl_NAME_PLATFORM.dll, or gmsv_ for the server) from DIR.\n"
    "The script's arguments are in the global table arg and in '...'.\n"
    "\n"
    "  --bin DIR       folder of module libraries (default: lua/bin beside luahost)\n"
    "  --realm REALM   client (default) or server: which modules require loads\n"
    "  --version       print the version and exit\n"
    "  --help          print this text and exit\n"
    "  --              end of the options: what follows is SCRIPT and its arguments\n"
    "\n"
    "Exit status: 0 when the script ran, 1 on a Lua error (a module's gmod13_close\n"
    "raising one included), 2 on a usage error.\n";

namespace fs = std::filesystem;

// The program's own file, asked of the system; empty, with the reason in
// why, when the system cannot tell. Never guessed from argv[0], which a
// program started through PATH would resolve against the working folder.
fs::path programFile(std::string& why) {
#if defined(_WIN32)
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
  std::uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::string name(size, '\0');
  if (_NSGetExecutablePath(name.data(), &size) != 0) {
    why = "_NSGetExecutablePath failed";
    return {};
  }
  std::error_code error;
  fs::path file = fs::canonical(name.c_str(), error);
  if (error) why = name.c_str() + std::string(": ") + error.message();
  return error ? fs::path() : file;
#else
  std::error_code error;
  fs::path file = fs::canonical("/proc/self/exe", error);
  if (error) why = "/proc/self/exe: " + error.message();
  return error ? fs::path() : file;
#endif
}

// Message handler: the error message followed by a traceback.
int traceback(lua_State* thread) {
  const char* message = lua_tostring(thread, 1);
  if (message == nullptr) {
    message = lua_pushfstring(thread, "(error object is a %s value)", luaL_typename(thread, 1));
  }
  luaL_traceback(thread, thread, message, 1);
  return 1;
}

// Loads a script file as luaL_loadfile does (a first line starting with #
// is skipped, line numbers stay), but opens it by its UTF-8 name, which the
// C library's fopen does not take on Windows.
int loadScript(lua_State* thread, const char* name) {
  std::ifstream file(pathFromUtf8(name), std::ios::binary);
  if (!file) {
    lua_pushfstring(thread, "cannot open %s: %s", name, std::strerror(errno));
    return LUA_ERRFILE;
  }
  std::string code((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!code.empty() && code[0] == '#') code.erase(0, code.find('\n'));
  const std::string chunk = std::string("@") + name;
  return luaL_loadbuffer(thread, code.data(), code.size(), chunk.c_str());
}

// Runs the script with its arguments; returns the process exit status.
int runScript(HostState& host, int argc, char** argv, int scriptIndex) {
  lua_State* thread = host.lua();
  lua_createtable(thread, argc - scriptIndex, scriptIndex + 1);
  for (int i = 0; i < argc; ++i) {
    lua_pushstring(thread, argv[i]);
    lua_rawseti(thread, -2, i - scriptIndex);
  }
  lua_setglobal(thread, "arg");

  lua_pushcfunction(thread, traceback);
  int status = loadScript(thread, argv[scriptIndex]);
  if (status == 0) {
    for (int i = scriptIndex + 1; i < argc; ++i) lua_pushstring(thread, argv[i]);
    status = lua_pcall(thread, argc - scriptIndex - 1, 0, 1);
  }
  if (status != 0) {
    const char* message = lua_tostring(thread, -1);
    std::fprintf(stderr, "luahost: %s\n", message != nullptr ? message : "(no error message)");
    return 1;
  }
  return 0;
}

}  // namespace

// The command line, its arguments in UTF-8.
int run(int argc, char** argv) {
  ModuleSearch search;
  int index = 1;
  for (; index < argc && argv[index][0] == '-'; ++index) {
    const char* option = argv[index];
    if (std::strcmp(option, "--help") == 0) {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (std::strcmp(option, "--version") == 0) {
      std::printf("luahost (vesk %s)\n", VESK_VERSION);
      return 0;
    }
    if (std::strcmp(option, "--") == 0) {
      ++index;
      break;
    }
    const bool takesValue =
        std::strcmp(option, "--bin") == 0 || std::strcmp(option, "--realm") == 0;
    if (takesValue && index + 1 >= argc) {
      std::fprintf(stderr, "luahost: %s needs a value\n%s", option, kUsage);
      return 2;
    }
    if (std::strcmp(option, "--bin") == 0) {
      search.binDir = argv[++index];
      if (search.binDir.empty()) {
        std::fprintf(stderr, "luahost: --bin needs a folder, not an empty name\n%s", kUsage);
        return 2;
      }
      continue;
    }
    if (std::strcmp(option, "--realm") == 0) {
      const char* realm = argv[++index];
      if (std::strcmp(realm, "client") != 0 && std::strcmp(realm, "server") != 0) {
        std::fprintf(stderr, "luahost: unknown realm: %s (client or server)\n%s", realm, kUsage);
        return 2;
      }
      search.realm = std::strcmp(realm, "server") == 0 ? "gmsv" : "gmcl";
      continue;
    }
    std::fprintf(stderr, "luahost: unknown option: %s\n%s", option, kUsage);
    return 2;
  }
  if (index >= argc) {
    std::fprintf(stderr, "luahost: no script given\n%s", kUsage);
    return 2;
  }
  if (search.binDir.empty()) {
    // The lua/bin folder beside luahost, the layout of the game and of a
    // build tree.
    std::string why;
    const fs::path self = programFile(why);
    if (self.empty()) {
      std::fprintf(stderr,
                   "luahost: cannot find the folder luahost is in (%s), so there is no default "
                   "bin folder: give one with --bin DIR\n",
                   why.c_str());
      return 2;
    }
    search.binDir = utf8FromPath(self.parent_path() / "lua" / "bin");
  }

  try {
    HostState host(std::move(search));
    int status = runScript(host, argc, argv, index);
    std::fflush(stdout);
    for (const std::string& error : host.closeModules()) {
      std::fprintf(stderr, "luahost: %s\n", error.c_str());
      status = 1;
    }
    return status;
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "luahost: %s\n%s", error.what(), kUsage);
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "luahost: %s\n", error.what());
    return 1;
  }
}

#ifdef _WIN32
// The arguments as the system has them, in UTF-16, whatever the code page.
int main() {
  int argc = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (wide == nullptr) {
    std::fprintf(stderr, "luahost: cannot read the command line\n");
    return 2;
  }
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(utf8FromPath(fs::path(wide[i])));
  LocalFree(wide);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return run(argc, argv.data());
}
#else
int main(int argc, char** argv) { return run(argc, argv); }
#endif
