#include "entry_hint.h"

#include <fstream>
#include <iterator>

#include "utf8_path.h"

namespace {

bool isSymbolCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '@' || c == '?' || c == '.';
}

// The symbol name around the match at [at, at + length) in text.
std::string_view symbolAround(std::string_view text, std::size_t at, std::size_t length) {
  std::size_t begin = at;
  while (begin > 0 && isSymbolCharacter(text[begin - 1])) --begin;
  std::size_t end = at + length;
  while (end < text.size() && isSymbolCharacter(text[end])) ++end;
  return text.substr(begin, end - begin);
}

// A mangled name of entry in the file's bytes: its string tables hold the
// names of the symbols it exports. GCC and clang mangle a function name as
// its length and the name (_Z11gmod13_openP9lua_State), MSVC as ?NAME@.
std::string mangledName(std::string_view bytes, std::string_view entry) {
  const std::string itanium = std::to_string(entry.size()) + std::string(entry);
  for (std::size_t at = bytes.find(itanium); at != std::string_view::npos;
       at = bytes.find(itanium, at + 1)) {
    const std::string_view symbol = symbolAround(bytes, at, itanium.size());
    if (symbol.starts_with("_Z") || symbol.starts_with("__Z")) return std::string(symbol);
  }
  std::string msvc = "?";
  msvc.append(entry).append("@");
  if (const std::size_t at = bytes.find(msvc); at != std::string_view::npos) {
    return std::string(symbolAround(bytes, at, msvc.size()));
  }
  return {};
}

}  // namespace

std::string cxxEntryHint(const std::string& path, std::string_view entry) {
  std::ifstream file(pathFromUtf8(path), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string name = mangledName(bytes, entry);
  if (name.empty()) return {};
  std::string hint = ": it has ";
  hint.append(entry).append(" under the C++ name ").append(name);
  return hint.append("; declare the entries extern \"C\" (VESK_ENTRY of module_entry.h does)");
}
