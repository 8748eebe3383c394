// Reads a net message as a server reads one from a hostile client: any
// bytes, any length in bits, any reads in any order. The input is
// [count][count read ops][trim][message...]: the message is held in memory
// of exactly its size (so the sanitizer sees a read past it), its length is
// its bits less trim % 8, and each read is checked against a model of the
// bits: a value where the message has bits, zeros past its end, never a
// position beyond it. The same reads go through the Lua reader the world's
// net library uses.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sanitizer/common_interface_defs.h>
#include <lua.hpp>

#include "bit_stream.h"

namespace {

[[noreturn]] void broken(const char* what) {
  __sanitizer_report_error_summary(what);
  std::abort();
}

struct Model {
  const unsigned char* data;
  std::size_t bits;
  std::size_t position = 0;

  unsigned bit(std::size_t at) const { return at < bits ? (data[at / 8] >> (at % 8)) & 1u : 0u; }
  std::uint64_t read(int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value |= std::uint64_t{bit(position + i)} << i;
    position += std::min<std::size_t>(count, bits - position);
    return value;
  }
};

lua_State* newState() {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  lua_newtable(lua);
  installBitStream(lua, lua_gettop(lua));
  lua_setglobal(lua, "world");
  return lua;
}

// reader:method(argument) in protected mode, its result left on the stack.
void callReader(lua_State* lua, const char* method, int argument) {
  lua_getfield(lua, 1, method);
  lua_pushvalue(lua, 1);
  int count = 1;
  if (argument >= 0) {
    lua_pushinteger(lua, argument);
    ++count;
  }
  if (lua_pcall(lua, count, 1, 0) != 0) broken(lua_tostring(lua, -1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lua_State* lua = newState();
  if (size < 2) return 0;
  const std::size_t count = data[0] < size - 1 ? data[0] : size - 1;
  const std::uint8_t* ops = data + 1;
  const std::size_t rest = size - 1 - count;
  const unsigned trim = rest > 0 ? ops[count] % 8 : 0;
  const std::size_t length = rest > 0 ? rest - 1 : 0;
  std::unique_ptr<unsigned char[]> message(new unsigned char[length == 0 ? 1 : length]);
  if (length > 0) std::memcpy(message.get(), ops + count + 1, length);
  const std::size_t bits = length * 8 > trim ? length * 8 - trim : 0;

  BitReader reader(message.get(), bits);
  Model model{message.get(), bits};
  unsigned char out[300];
  for (std::size_t i = 0; i < count; ++i) {
    if (ops[i] & 1) {
      const int width = (ops[i] >> 1) % 65;
      if (reader.readBits(width) != model.read(width)) broken("a read gave other bits");
    } else {
      const std::size_t asked = ops[i] >> 1;
      const std::size_t whole = (bits - model.position) / 8;
      const std::size_t expected = asked < whole ? asked : whole;
      if (reader.readBytes(out, asked) != expected) broken("a read of bytes gave another count");
      for (std::size_t b = 0; b < expected; ++b) {
        if (out[b] != model.read(8)) broken("a read of bytes gave other bytes");
      }
    }
    if (reader.position() != model.position || reader.position() > bits)
      broken("the reader's position left the message");
  }

  // The Lua reader over the same message, from its start.
  lua_settop(lua, 0);
  lua_getglobal(lua, "world");
  lua_getfield(lua, -1, "readMessage");
  lua_pushlstring(lua, reinterpret_cast<const char*>(message.get()), length);
  lua_pushnumber(lua, static_cast<lua_Number>(bits));
  if (lua_pcall(lua, 2, 1, 0) != 0) broken(lua_tostring(lua, -1));
  lua_replace(lua, 1);
  lua_settop(lua, 1);
  Model again{message.get(), bits};
  for (std::size_t i = 0; i < count; ++i) {
    const int op = ops[i] % 4;
    const int width = 1 + (ops[i] >> 2) % 32;
    if (op == 0) {
      callReader(lua, "uint", width);
      if (lua_tonumber(lua, -1) != static_cast<lua_Number>(again.read(width)))
        broken("ReadUInt gave another number");
    } else if (op == 1) {
      callReader(lua, "string", -1);
      std::string expected;
      while (again.bits - again.position >= 8) {
        const auto byte = static_cast<char>(again.read(8));
        if (byte == '\0') break;
        expected += byte;
      }
      std::size_t got = 0;
      const char* text = lua_tolstring(lua, -1, &got);
      if (text == nullptr || std::string(text, got) != expected)
        broken("ReadString gave another text");
    } else if (op == 2) {
      callReader(lua, "data", ops[i] >> 2);
      const std::size_t whole = (again.bits - again.position) / 8;
      const std::size_t asked = ops[i] >> 2;
      const std::size_t expected = asked < whole ? asked : whole;
      if (lua_objlen(lua, -1) != expected) broken("ReadData gave another length");
      for (std::size_t b = 0; b < expected; ++b) again.read(8);
    } else {
      callReader(lua, "double", -1);
      again.read(64);
    }
    lua_pop(lua, 1);
    callReader(lua, "bitsLeft", -1);
    if (lua_tonumber(lua, -1) != static_cast<lua_Number>(again.bits - again.position))
      broken("the Lua reader's position left the message");
    lua_pop(lua, 1);
  }
  lua_settop(lua, 0);
  lua_gc(lua, LUA_GCSTEP, 0);
  return 0;
}
