/*
 * Turns a module name into a library file name, loads that file through the system's loader and
 * resolves the two entry points the host calls. The platform differences sit in a few helpers with
 * one shape, so loading itself is written once. A library lacking either entry point is unloaded
 * again, so a ModuleLibrary that exists has both. The name check is separate from building the
 * path, and pathFor does not apply it.
 */
#include "module_library.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#ifdef _WIN32
// Reads the calling thread's last error code, so it has to run before any other system call can
// replace that code.
std::string lastSystemError() {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, GetLastError(), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // The system allocated the text, so it is copied before LocalFree releases it.
  std::string message(text, length);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return message;
}

void* openLibrary(const std::string& path, std::string& error) {
  // The altered search order, which finds the library's own neighbours
  // first, is defined for full paths only.
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  // On success the length leaves out the terminator; when the buffer is too small it is the size
  // needed. Either way, MAX_PATH or more means the path did not fit.
  if (length == 0 || length >= MAX_PATH) {
    error = length == 0 ? lastSystemError() : "the path is too long";
    return nullptr;
  }
  // No error dialog box when the file is not a library.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE handle = LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  // The reason is taken before the error mode is restored, as that call could change the last
  // error.
  if (handle == nullptr) error = lastSystemError();
  SetErrorMode(oldMode);
  return handle;
}

ModuleLibrary::Entry findEntry(void* handle, const char* name) {
  // GetProcAddress hands out a generic function pointer; void (*)() is the
  // portable way between two function pointer types.
  const FARPROC proc = GetProcAddress(static_cast<HMODULE>(handle), name);
  return reinterpret_cast<ModuleLibrary::Entry>(reinterpret_cast<void (*)()>(proc));
}

void closeLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void* openLibrary(const std::string& path, std::string& error) {
  // RTLD_NOW makes an unresolved function fail here, with a reason, instead of at its first call.
  // RTLD_LOCAL keeps one module's symbols from serving another's, which matters as they all export
  // the same two names.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) error = dlerror();
  return handle;
}

ModuleLibrary::Entry findEntry(void* handle, const char* name) {
  return reinterpret_cast<ModuleLibrary::Entry>(dlsym(handle, name));
}

void closeLibrary(void* handle) { dlclose(handle); }
#endif

}  // namespace

std::string_view platformTag() {
  // The pointer size is that of the host's own build: a 32-bit host on a 64-bit system asks for
  // 32-bit libraries, the only kind it can load.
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
  // With binDir "bin", the default realm and the name "foo", a 64-bit Linux host gets
  // "bin/gmcl_foo_linux64.dll"; the ending is .dll on every platform. An empty binDir gets no
  // slash, which would point at the root.
  std::string path = binDir;
  if (!path.empty() && path.back() != '/') path += '/';
  path.append(realm).append("_").append(name).append("_").append(platformTag()).append(".dll");
  return path;
}

bool isPlainModuleName(std::string_view name) {
  // The explicit length of 4 keeps the NUL in the set; without it the literal would end there.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

std::unique_ptr<ModuleLibrary> ModuleLibrary::load(const std::string& path, std::string& error) {
  void* handle = openLibrary(path, error);
  if (handle == nullptr) return nullptr;
  const Entry open = findEntry(handle, "gmod13_open");
  const Entry close = findEntry(handle, "gmod13_close");
  if (open == nullptr || close == nullptr) {
    closeLibrary(handle);
    error = open == nullptr ? "the library has no gmod13_open entry point"
                            : "the library has no gmod13_close entry point";
    return nullptr;
  }
  // The constructor is private, so std::make_unique could not reach it.
  return std::unique_ptr<ModuleLibrary>(new ModuleLibrary(handle, open, close, path));
}

ModuleLibrary::ModuleLibrary(void* handle, Entry open, Entry close, std::string path)
    : handle_(handle), open_(open), close_(close), path_(std::move(path)) {}

// Unloading leaves both entry pointers dangling, and gmod13_close is not called here: the owner
// calls close() first if the module is to have it.
ModuleLibrary::~ModuleLibrary() { closeLibrary(handle_); }
