// A net message's bits, as the game packs them: each value's bits from the
// lowest, in a stream of bytes filled from each byte's lowest bit. The
// reader takes outside data (a client can send anything), so every read
// stays inside the message: one past its end gives zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <lua.hpp>

// The largest message the game carries, in bytes.
constexpr std::size_t kMessageBytes = 65536;

class BitWriter {
 public:
  // Each write fails (false, nothing written) when it would take the message
  // past kMessageBytes.
  bool writeBits(std::uint64_t value, int count);  // count 0 to 64
  bool writeBytes(std::string_view bytes);
  void clear();
  std::size_t bits() const { return bits_; }
  std::string_view bytes() const { return {reinterpret_cast<const char*>(data_), (bits_ + 7) / 8}; }

 private:
  unsigned char data_[kMessageBytes] = {};
  std::size_t bits_ = 0;
};

class BitReader {
 public:
  // Over the first bits of data, which holds at least (bits + 7) / 8 bytes.
  BitReader(const unsigned char* data, std::size_t bits) : data_(data), bits_(bits) {}
  // count 0 to 64; the bits past the end are zeros.
  std::uint64_t readBits(int count);
  // Up to count whole bytes, fewer at the end: how many were put in out.
  std::size_t readBytes(unsigned char* out, std::size_t count);
  std::size_t bitsLeft() const { return bits_ - position_; }
  std::size_t position() const { return position_; }

 private:
  const unsigned char* data_;
  std::size_t bits_;
  std::size_t position_ = 0;
};

// In the world table at worldIndex:
//   world.newMessage()   a writer: :uint(v, bits) :int(v, bits) :float(v)
//                        :double(v) :data(s) :string(s) (each raising an
//                        error past 64 KB), :bits(), :bytes(), :clear()
//   world.readMessage(bytes, bits)  a reader over the first bits of bytes:
//                        :uint(bits) :int(bits) :float() :double() :data(n)
//                        :string() :bitsLeft()
void installBitStream(lua_State* thread, int worldIndex);
