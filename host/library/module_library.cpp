#include "module_library.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>

#include "utf8_path.h"
#else
#include <dlfcn.h>
#endif

#include "entry_hint.h"

namespace {

#ifdef _WIN32
// The system's text for code, with the file it is about in place of %1.
std::string systemMessage(DWORD code, const std::string& path) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length == 0 ? "" : utf8FromPath(std::wstring(text, length));
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  if (message.empty()) message = "system error " + std::to_string(code);
  // The search goes on after the path put in: the path may hold a %1 itself.
  for (std::size_t at = 0; (at = message.find("%1", at)) != std::string::npos; at += path.size())
    message.replace(at, 2, path);
  return message;
}

// The full path in the form that lifts the MAX_PATH limit: \\?\C:\... or
// \\?\UNC\server\share\...
std::wstring extendedPath(const std::wstring& path, DWORD& error) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  std::wstring full(needed, L'\0');
  const DWORD length =
      needed == 0 ? 0 : GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) {
    error = GetLastError();
    return {};
  }
  full.resize(length);
  if (full.rfind(L"\\\\?\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

void* openLibrary(const std::string& path, std::string& error) {
  DWORD code = 0;
  const std::wstring full = extendedPath(pathFromUtf8(path).wstring(), code);
  if (full.empty()) {
    error = systemMessage(code, path);
    return nullptr;
  }
  // No error dialog box when the file is not a library; for this thread
  // only, the rest of the process keeps its own setting.
  DWORD oldMode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
  // The library's own dependencies come from its folder and the system's,
  // never from the working folder or PATH.
  HMODULE handle = LoadLibraryExW(
      full.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (handle == nullptr) error = systemMessage(GetLastError(), path);
  SetThreadErrorMode(oldMode, nullptr);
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

std::unique_ptr<ModuleLibrary> ModuleLibrary::load(const std::string& path, std::string& error) {
  void* handle = openLibrary(path, error);
  if (handle == nullptr) return nullptr;
  const Entry open = findEntry(handle, "gmod13_open");
  const Entry close = findEntry(handle, "gmod13_close");
  if (open == nullptr || close == nullptr) {
    closeLibrary(handle);
    const char* entry = open == nullptr ? "gmod13_open" : "gmod13_close";
    error = std::string("the library has no ") + entry + " entry point" + cxxEntryHint(path, entry);
    return nullptr;
  }
  return std::unique_ptr<ModuleLibrary>(new ModuleLibrary(handle, open, close, path));
}

ModuleLibrary::ModuleLibrary(void* handle, Entry open, Entry close, std::string path)
    : handle_(handle), open_(open), close_(close), fileName_(std::move(path)) {}

ModuleLibrary::~ModuleLibrary() { closeLibrary(handle_); }
