// Drives a File's readers over a file made of the input, and checks every
// answer against a model of the file: the bytes each read gives (numbers
// little-endian, nil where too few are left), the position after it, Seek,
// Skip, Tell, Size and EndOfFile. The input: a count of steps, two bytes a
// step (which reader, its argument), then the file's contents.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include <sanitizer/common_interface_defs.h>
#include <lua.hpp>

#include "file_library.h"
#include "game_folder.h"
#include "lua_base.h"

namespace fs = std::filesystem;

namespace {

// Abort is what makes the fuzzer keep the input as a crash; the summary gives that crash its
// reason.
[[noreturn]] void broken(const char* what, const std::string& detail) {
  const std::string text = std::string("invariant broken: ") + what + ": " + detail;
  __sanitizer_report_error_summary(text.c_str());
  std::abort();
}

// Built once per process and shared by each input, so whatever a run leaves on the Lua stack or in
// the file must be cleared or overwritten by the next.
struct Scratch {
  fs::path root;
  GameFolder* folder = nullptr;
  lua_State* lua = nullptr;
  LuaBase* base = nullptr;  // the File type is made through the interface

  Scratch() {
    // The process id keeps fuzzers running side by side from writing each other's f.bin.
    root = fs::temp_directory_path() / ("vesk-fuzz-file-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "data");
    folder = new GameFolder(root);
    lua = luaL_newstate();
    luaL_openlibs(lua);
    base = new LuaBase(lua);
    openFileLibrary(lua, *folder);
  }
};

// The file's contents and the position the model expects.
struct Model {
  // A view into the fuzzer's own buffer, valid for one run only; expected bytes come from here and
  // not from the file on disk.
  std::string_view bytes;
  // May lie past the end after Seek or Skip, but never below 0.
  std::int64_t at = 0;

  std::int64_t size() const { return static_cast<std::int64_t>(bytes.size()); }
  // The next count bytes, if there are as many; the position moves on by
  // what there was, as fread's does.
  std::string_view take(std::int64_t count) {
    // Needed because substr throws when its start is past the end, which a Seek to 200 in a 5-byte
    // file would cause.
    if (at >= size()) return {};
    const std::string_view got =
        bytes.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
    at += static_cast<std::int64_t>(got.size());
    return got;
  }
};

// Starts at the last byte, the most significant: 34 12 gives 0x12, then 0x1234. The test i-- > 0
// stops the unsigned index before it wraps.
std::uint64_t littleEndian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;)
    value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

// NaN differs from itself under ==, yet random bytes often decode to one, so two NaNs count as
// equal whatever their payload.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Calls f:name(argument) on the File at index 1; its result on top.
void call(lua_State* lua, const char* name, int arguments, lua_Integer argument) {
  lua_getfield(lua, 1, name);
  lua_pushvalue(lua, 1);
  if (arguments > 0) lua_pushinteger(lua, argument);
  if (lua_pcall(lua, 1 + arguments, 1, 0) != 0) broken(name, lua_tostring(lua, -1));
}

void expectNil(lua_State* lua, const char* name) {
  if (!lua_isnil(lua, -1))
    broken(name, std::string("not nil past the end: ") + luaL_typename(lua, -1));
}

void expectNumber(lua_State* lua, const char* name, double expected) {
  // lua_type and not lua_isnumber, which would also accept a string such as "10".
  if (lua_type(lua, -1) != LUA_TNUMBER || !same(lua_tonumber(lua, -1), expected)) {
    broken(name, "expected " + std::to_string(expected) + ", got " +
                     (lua_isnumber(lua, -1) ? std::to_string(lua_tonumber(lua, -1))
                                            : std::string(luaL_typename(lua, -1))));
  }
}

void expectText(lua_State* lua, const char* name, std::string_view expected) {
  std::size_t length = 0;
  const char* text = lua_tolstring(lua, -1, &length);
  if (text == nullptr || std::string_view(text, length) != expected) broken(name, "other bytes");
}

// A reader of a number of width bytes: the number the model's bytes make,
// or nil.
template <class Decode>
void readNumber(lua_State* lua, Model& model, const char* name, std::int64_t width, Decode decode) {
  // The File and the model must both advance on each read, even a short one: with 3 bytes left, a
  // 4-byte read answers nil and leaves both at the end.
  call(lua, name, 0, 0);
  const std::string_view bytes = model.take(width);
  if (static_cast<std::int64_t>(bytes.size()) < width) return expectNil(lua, name);
  expectNumber(lua, name, decode(littleEndian(bytes)));
}

// The argument byte is unsigned for Read and Seek but signed for Skip: 0xFE is 254 to the former
// and -2 to the latter.
void step(lua_State* lua, Model& model, unsigned char which, unsigned char argument) {
  const auto signedArgument = static_cast<std::int8_t>(argument);
  switch (which % 17) {
    case 0:
      return readNumber(lua, model, "ReadByte", 1, [](std::uint64_t v) { return double(v); });
    case 1: {
      call(lua, "ReadBool", 0, 0);
      const std::string_view byte = model.take(1);
      if (byte.empty()) return expectNil(lua, "ReadBool");
      if (!lua_isboolean(lua, -1) || (lua_toboolean(lua, -1) != 0) != (byte[0] != 0))
        broken("ReadBool", "another answer");
      return;
    }
    case 2:
      // The cast brings the sign back: FF FF is 65535 as read and -1 here.
      return readNumber(lua, model, "ReadShort", 2,
                        [](std::uint64_t v) { return double(static_cast<std::int16_t>(v)); });
    case 3:
      return readNumber(lua, model, "ReadUShort", 2, [](std::uint64_t v) { return double(v); });
    case 4:
      return readNumber(lua, model, "ReadLong", 4,
                        [](std::uint64_t v) { return double(static_cast<std::int32_t>(v)); });
    case 5:
      return readNumber(lua, model, "ReadULong", 4, [](std::uint64_t v) { return double(v); });
    case 6:
      return readNumber(lua, model, "ReadFloat", 4, [](std::uint64_t v) {
        return double(std::bit_cast<float>(static_cast<std::uint32_t>(v)));
      });
    case 7:
      return readNumber(lua, model, "ReadDouble", 8,
                        [](std::uint64_t v) { return std::bit_cast<double>(v); });
    case 8: {
      call(lua, "ReadUInt64", 0, 0);
      const std::string_view bytes = model.take(8);
      if (bytes.size() < 8) return expectNil(lua, "ReadUInt64");
      // Compared as decimal text, since a double holds integers exactly only up to 2^53.
      return expectText(lua, "ReadUInt64", std::to_string(littleEndian(bytes)));
    }
    case 9: {
      call(lua, "Read", 1, argument);
      // Read(0) takes nothing, so nil is expected even in the middle of the file.
      const std::string_view bytes = model.take(argument);
      if (bytes.empty()) return expectNil(lua, "Read(n)");
      return expectText(lua, "Read(n)", bytes);
    }
    case 10: {
      call(lua, "Read", 0, 0);
      // The whole size is at least what is left, and take cuts it down to the remainder.
      const std::string_view bytes = model.take(model.size());
      if (bytes.empty()) return expectNil(lua, "Read()");
      return expectText(lua, "Read()", bytes);
    }
    case 11: {
      call(lua, "ReadLine", 0, 0);
      if (model.at >= model.size()) return expectNil(lua, "ReadLine");
      const std::size_t from = static_cast<std::size_t>(model.at);
      const std::size_t end = model.bytes.find('\n', from);
      // The newline belongs to the line: "ab\ncd" from 0 has end 2 and takes 3 bytes. An empty
      // line is therefore "\n", not nil, and a last line without a newline takes the rest.
      return expectText(
          lua, "ReadLine",
          model.take(end == std::string_view::npos ? model.size()
                                                   : static_cast<std::int64_t>(end - from + 1)));
    }
    case 12:
      call(lua, "Seek", 1, argument);
      // Seek's own result is not checked; a wrong position shows in the steps that follow.
      model.at = argument;
      return;
    case 13:
      // A move before the start fails and leaves the position.
      call(lua, "Skip", 1, signedArgument);
      // From position 3, a Skip of -5 would reach -2, so 3 stays and is also the expected answer;
      // a move past the end is allowed.
      if (model.at + signedArgument >= 0) model.at += signedArgument;
      return expectNumber(lua, "Skip", double(model.at));
    case 14:
      call(lua, "Tell", 0, 0);
      return expectNumber(lua, "Tell", double(model.at));
    case 15:
      call(lua, "Size", 0, 0);
      return expectNumber(lua, "Size", double(model.size()));
    default:
      call(lua, "EndOfFile", 0, 0);
      // True as soon as the position reaches the end, without a failed read first as feof needs;
      // an empty file is at its end at once.
      if (!lua_isboolean(lua, -1) || (lua_toboolean(lua, -1) != 0) != (model.at >= model.size()))
        broken("EndOfFile", "another answer at " + std::to_string(model.at));
      return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  if (size == 0) return 0;
  // The steps are cut to the pairs present: with 6 bytes and a first byte of 40, 40 % 32 asks for
  // 8 but 5 / 2 allows 2, so the contents start at 5 and hold one byte.
  const std::size_t steps = std::min<std::size_t>(data[0] % 32, (size - 1) / 2);
  const std::size_t contents = 1 + 2 * steps;
  {
    // The inner block closes the stream, so the bytes are on disk before file.Open; trunc drops
    // what a longer earlier input left.
    std::ofstream out(scratch.root / "data" / "f.bin", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + contents),
              static_cast<std::streamsize>(size - contents));
  }
  lua_State* lua = scratch.lua;
  lua_settop(lua, 0);
  lua_getglobal(lua, "file");
  lua_getfield(lua, -1, "Open");
  lua_pushliteral(lua, "f.bin");
  lua_pushliteral(lua, "rb");
  lua_pushliteral(lua, "DATA");
  if (lua_pcall(lua, 3, 1, 0) != 0 || lua_isnil(lua, -1)) broken("file.Open", "no file");
  // The File takes the place of the file table at index 1, where call looks for it.
  lua_replace(lua, 1);
  lua_settop(lua, 1);
  Model model{std::string_view(reinterpret_cast<const char*>(data + contents), size - contents)};
  for (std::size_t i = 0; i < steps; ++i) {
    step(lua, model, data[1 + 2 * i], data[2 + 2 * i]);
    // Drops the step's result and keeps the File at index 1 for the next step.
    lua_settop(lua, 1);
  }
  // Closed before the next input rewrites f.bin, and so that open handles do not pile up over many
  // runs.
  call(lua, "Close", 0, 0);
  lua_settop(lua, 0);
  return 0;
}
