// luahost: runs a Lua script in the stand-in host, with require able to load
// module libraries from a bin folder.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "host_state.h"

namespace {

constexpr char kUsage[] = "usage: luahost [--bin DIR] [--realm client|server] SCRIPT [ARG...]\n";

constexpr char kHelp[] =
    "Runs SCRIPT with the standard Lua libraries open and require able to load\n"
    "module libraries (gmcl_NAME_PLATFORM.dll, or gmsv_ for the server) from DIR.\n"
    "The script's arguments are in the global table arg and in '...'.\n"
    "\n"
    "  --bin DIR       folder of module libraries (default: lua/bin beside luahost)\n"
    "  --realm REALM   client (default) or server: which modules require loads\n"
    "  --version       print the version and exit\n"
    "  --help          print this text and exit\n"
    "\n"
    "Exit status: 0 when the script ran, 1 on a Lua error, 2 on a usage error.\n";

// The lua/bin folder of the build tree luahost sits in.
std::string defaultBinDir(const char* argv0) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
  if (error) self = std::filesystem::absolute(argv0, error);
  return (self.parent_path() / "lua" / "bin").string();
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
  int status = luaL_loadfile(thread, argv[scriptIndex]);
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

int main(int argc, char** argv) {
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
  if (search.binDir.empty()) search.binDir = defaultBinDir(argv[0]);

  try {
    HostState host(std::move(search));
    return runScript(host, argc, argv, index);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "luahost: %s\n", error.what());
    return 1;
  }
}
