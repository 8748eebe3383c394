/*
 * Packs values into a message bit by bit and reads them back, and gives Lua both sides as userdata
 * with methods. The Lua functions check their arguments and convert each value to a bit pattern;
 * BitWriter and BitReader then move the bits and keep the bounds. A message carries no types or
 * lengths, so a reader has to ask for the same kinds and widths in the order they were written.
 * Both userdata hold all their data inline, so the garbage collector can free them without a
 * finalizer.
 */
#include "bit_stream.h"

#include <cstring>
#include <new>

namespace {

// Registry names of the two metatables. luaL_checkudata compares against them, so a reader passed
// to a writer's method raises an error and is never cast.
constexpr char kWriterType[] = "vesk.MessageWriter";
constexpr char kReaderType[] = "vesk.MessageReader";

// A reader's userdata: the state, then the message's bytes.
struct ReaderBlock {
  BitReader reader;
  // Declared with one element, but readMessage allocates the block with room for the whole message
  // after it.
  unsigned char bytes[1];
};

}  // namespace

bool BitWriter::writeBits(std::uint64_t value, int count) {
  if (bits_ + static_cast<std::size_t>(count) > kMessageBytes * 8) return false;
  for (int i = 0; i < count; ++i, ++bits_) {
    // Bits are only ever set, never cleared, so the buffer beyond bits_ must be zero. Into an
    // empty message, 5 in 3 bits gives the byte 0x05, and a following 1 in 1 bit lands on bit 3
    // and makes it 0x0D.
    if ((value >> i) & 1u) data_[bits_ / 8] |= static_cast<unsigned char>(1u << (bits_ % 8));
  }
  return true;
}

bool BitWriter::writeBytes(std::string_view bytes) {
  // Checked for the whole run up front, so no part of a text is left behind on failure and the
  // writes below cannot fail.
  if (bits_ + bytes.size() * 8 > kMessageBytes * 8) return false;
  for (const char byte : bytes) writeBits(static_cast<unsigned char>(byte), 8);
  return true;
}

void BitWriter::clear() {
  // Clears just the bytes in use, 2 of them for 9 bits, so it must come before bits_ is reset.
  std::memset(data_, 0, (bits_ + 7) / 8);
  bits_ = 0;
}

std::uint64_t BitReader::readBits(int count) {
  std::uint64_t value = 0;
  // At the end the loop stops and the higher bits stay zero: with the bits of 5 in the last 3
  // places, asking for 8 still gives 5.
  for (int i = 0; i < count && position_ < bits_; ++i, ++position_) {
    if ((data_[position_ / 8] >> (position_ % 8)) & 1u) value |= std::uint64_t{1} << i;
  }
  return value;
}

std::size_t BitReader::readBytes(unsigned char* out, std::size_t count) {
  std::size_t done = 0;
  // A tail of fewer than 8 bits is left unread.
  for (; done < count && bitsLeft() >= 8; ++done)
    out[done] = static_cast<unsigned char>(readBits(8));
  return done;
}

namespace {

BitWriter& writerAt(lua_State* thread) {
  return *static_cast<BitWriter*>(luaL_checkudata(thread, 1, kWriterType));
}

BitReader& readerAt(lua_State* thread) {
  return static_cast<ReaderBlock*>(luaL_checkudata(thread, 1, kReaderType))->reader;
}

int bitCount(lua_State* thread, int index, int most) {
  const lua_Number count = luaL_checknumber(thread, index);
  // Written as a negated range so that NaN, which fails every comparison, is refused too. The test
  // precedes the truncation: 7.9 counts as 7, but 32.5 is out of range when most is 32.
  // luaL_argerror does not return.
  if (!(count >= 1 && count <= most)) luaL_argerror(thread, index, "bit count out of range");
  return static_cast<int>(count);
}

// Without a position: the net library names the write.
void tooLarge(lua_State* thread) {
  lua_pushfstring(thread, "the message is larger than %d bytes", static_cast<int>(kMessageBytes));
  lua_error(thread);
}

// A number as the engine converts it to a 32-bit integer: its integer part,
// taken modulo 2^32.
std::uint32_t integerOf(lua_Number value) {
  // NaN and values near or past the 64-bit range, about 9.22e18, become 0, since casting them
  // would be undefined.
  if (!(value == value) || value >= 9.2e18 || value <= -9.2e18) return 0;
  // The fraction is dropped toward zero, then the low 32 bits are kept: -1.5 gives 4294967295 and
  // 4294967297 gives 1.
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}

// Serves signed writes as well: the low bits of a negative number are already its two's complement
// form, so -3 in 4 bits is stored as 1101. Higher bits that do not fit the width are dropped
// silently.
int writeUInt(lua_State* thread) {
  BitWriter& writer = writerAt(thread);
  const std::uint32_t value = integerOf(luaL_checknumber(thread, 2));
  if (!writer.writeBits(value, bitCount(thread, 3, 32))) tooLarge(thread);
  return 0;
}

int writeFloat(lua_State* thread) {
  BitWriter& writer = writerAt(thread);
  // Narrowed to single precision, so 0.1 does not come back as exactly the same number.
  const float value = static_cast<float>(luaL_checknumber(thread, 2));
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  if (!writer.writeBits(bits, 32)) tooLarge(thread);
  return 0;
}

int writeDouble(lua_State* thread) {
  BitWriter& writer = writerAt(thread);
  const double value = luaL_checknumber(thread, 2);
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  if (!writer.writeBits(bits, 64)) tooLarge(thread);
  return 0;
}

int writeData(lua_State* thread) {
  BitWriter& writer = writerAt(thread);
  std::size_t length = 0;
  const char* text = luaL_checklstring(thread, 2, &length);
  // No length is stored; the reader has to know how many bytes to ask for.
  if (!writer.writeBytes({text, length})) tooLarge(thread);
  return 0;
}

// Its bytes up to the first zero, then the zero.
int writeString(lua_State* thread) {
  BitWriter& writer = writerAt(thread);
  const char* text = luaL_checkstring(thread, 2);
  if (!writer.writeBytes({text, std::strlen(text) + 1})) tooLarge(thread);
  return 0;
}

int writtenBits(lua_State* thread) {
  lua_pushnumber(thread, static_cast<lua_Number>(writerAt(thread).bits()));
  return 1;
}

int writtenBytes(lua_State* thread) {
  // The last byte is padded with zero bits, so the exact length has to travel separately, from
  // bits(), if the reader is to stop at the same place.
  const std::string_view bytes = writerAt(thread).bytes();
  lua_pushlstring(thread, bytes.data(), bytes.size());
  return 1;
}

int clearMessage(lua_State* thread) {
  writerAt(thread).clear();
  return 0;
}

int newMessage(lua_State* thread) {
  void* block = lua_newuserdata(thread, sizeof(BitWriter));
  // The constructor zeroes the buffer, which lua_newuserdata does not do and writeBits depends on.
  new (block) BitWriter();
  luaL_getmetatable(thread, kWriterType);
  lua_setmetatable(thread, -2);
  return 1;
}

int readUInt(lua_State* thread) {
  BitReader& reader = readerAt(thread);
  lua_pushnumber(thread, static_cast<lua_Number>(reader.readBits(bitCount(thread, 2, 32))));
  return 1;
}

// The bits read as a two's complement number of that width.
int readInt(lua_State* thread) {
  BitReader& reader = readerAt(thread);
  const int count = bitCount(thread, 2, 32);
  const std::uint64_t bits = reader.readBits(count);
  const std::uint64_t sign = std::uint64_t{1} << (count - 1);
  // Flipping the sign bit and subtracting its weight extends the sign. In 4 bits, 1101 is 13: 13 ^
  // 8 is 5, and 5 - 8 is -3; 0101 becomes 13, and 13 - 8 is 5 again.
  lua_pushnumber(thread, static_cast<lua_Number>(static_cast<std::int64_t>(bits ^ sign) -
                                                 static_cast<std::int64_t>(sign)));
  return 1;
}

int readFloat(lua_State* thread) {
  const auto bits = static_cast<std::uint32_t>(readerAt(thread).readBits(32));
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  lua_pushnumber(thread, value);
  return 1;
}

int readDouble(lua_State* thread) {
  const std::uint64_t bits = readerAt(thread).readBits(64);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  lua_pushnumber(thread, value);
  return 1;
}

// The bytes asked for that the message still has.
int readData(lua_State* thread) {
  BitReader& reader = readerAt(thread);
  const lua_Number asked = luaL_checknumber(thread, 2);
  const std::size_t left = reader.bitsLeft() / 8;
  // Compared as Lua numbers before the cast, so a huge request is cut to what is left, and a
  // negative one or NaN reads nothing.
  const std::size_t count =
      asked > 0 ? (asked < static_cast<lua_Number>(left) ? static_cast<std::size_t>(asked) : left)
                : 0;
  luaL_Buffer buffer;
  luaL_buffinit(thread, &buffer);
  unsigned char chunk[256];
  for (std::size_t done = 0; done < count;) {
    const std::size_t part = count - done < sizeof chunk ? count - done : sizeof chunk;
    // The count was limited to whole bytes still present, so every part is filled completely.
    reader.readBytes(chunk, part);
    luaL_addlstring(&buffer, reinterpret_cast<const char*>(chunk), part);
    done += part;
  }
  luaL_pushresult(&buffer);
  return 1;
}

// Bytes up to a zero, which is read and left out, or to the message's end.
int readString(lua_State* thread) {
  BitReader& reader = readerAt(thread);
  luaL_Buffer buffer;
  luaL_buffinit(thread, &buffer);
  // A text without its zero ends at the last whole byte.
  while (reader.bitsLeft() >= 8) {
    const auto byte = static_cast<char>(reader.readBits(8));
    if (byte == '\0') break;
    luaL_addchar(&buffer, byte);
  }
  luaL_pushresult(&buffer);
  return 1;
}

int bitsLeft(lua_State* thread) {
  lua_pushnumber(thread, static_cast<lua_Number>(readerAt(thread).bitsLeft()));
  return 1;
}

// world.readMessage(bytes, bits): bits no more than the bytes hold.
int readMessage(lua_State* thread) {
  std::size_t length = 0;
  const char* bytes = luaL_checklstring(thread, 1, &length);
  const lua_Number asked = luaL_optnumber(thread, 2, static_cast<lua_Number>(length) * 8);
  const lua_Number most = static_cast<lua_Number>(length) * 8;
  // For 3 bytes, asking for 100 bits gives 24 and asking for 10 gives 10; a negative number or NaN
  // gives an empty message.
  const std::size_t bits = asked > 0 ? static_cast<std::size_t>(asked < most ? asked : most) : 0;
  auto* block = static_cast<ReaderBlock*>(lua_newuserdata(thread, sizeof(ReaderBlock) + length));
  // Copied because Lua may collect the string while the reader lives. The block itself does not
  // move, so the reader can point into it.
  std::memcpy(block->bytes, bytes, length);
  new (&block->reader) BitReader(block->bytes, bits);
  luaL_getmetatable(thread, kReaderType);
  lua_setmetatable(thread, -2);
  return 1;
}

void makeType(lua_State* thread, const char* name, const luaL_Reg* methods) {
  luaL_newmetatable(thread, name);
  lua_newtable(thread);
  for (; methods->name != nullptr; ++methods) {
    lua_pushcfunction(thread, methods->func);
    lua_setfield(thread, -2, methods->name);
  }
  lua_setfield(thread, -2, "__index");
  // With __metatable set, a script's getmetatable returns this string and setmetatable raises an
  // error, so scripts cannot swap the methods.
  lua_pushliteral(thread, "message");
  lua_setfield(thread, -2, "__metatable");
  lua_pop(thread, 1);
}

}  // namespace

// worldIndex must be an absolute index: the function pushed before each lua_setfield would shift a
// relative one.
void installBitStream(lua_State* thread, int worldIndex) {
  static const luaL_Reg writer[] = {{"uint", writeUInt},     {"int", writeUInt},
                                    {"float", writeFloat},   {"double", writeDouble},
                                    {"data", writeData},     {"string", writeString},
                                    {"bits", writtenBits},   {"bytes", writtenBytes},
                                    {"clear", clearMessage}, {nullptr, nullptr}};
  static const luaL_Reg reader[] = {
      {"uint", readUInt}, {"int", readInt},       {"float", readFloat},   {"double", readDouble},
      {"data", readData}, {"string", readString}, {"bitsLeft", bitsLeft}, {nullptr, nullptr}};
  makeType(thread, kWriterType, writer);
  makeType(thread, kReaderType, reader);
  lua_pushcfunction(thread, newMessage);
  lua_setfield(thread, worldIndex, "newMessage");
  lua_pushcfunction(thread, readMessage);
  lua_setfield(thread, worldIndex, "readMessage");
}
