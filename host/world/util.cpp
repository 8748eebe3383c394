#include "util.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include <lzma.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

namespace {

// The game's LZMA header: the 5 bytes of the properties (lc, lp and pb in
// one byte, the dictionary's size in four), then the text's size in 8 bytes,
// little-endian, all ones for a size not known (an end marker then ends the
// data).
constexpr std::size_t kPropertiesSize = 5;
constexpr std::size_t kHeaderSize = kPropertiesSize + 8;
constexpr std::uint64_t kUnknownSize = UINT64_MAX;
// The longest string the engine makes.
constexpr std::uint64_t kLongestText = 0x7fffff00;
// LZMA makes at most about 7,100 bytes of a byte of data (a run of one byte
// value, at the best odds its coder reaches): no text is longer than this
// many times its data, whatever a header claims.
constexpr std::uint64_t kMostPerByte = 16384;
// The most a decoder may take, its dictionary above all: the presets of
// LZMA's encoders use 64 MiB at most, a header may claim 4 GiB.
constexpr std::uint64_t kDecoderMemory = std::uint64_t{256} << 20;

struct Stream {
  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() { lzma_end(&stream); }
  lzma_stream stream = LZMA_STREAM_INIT;
};

// Runs the coder over input, appending to output, which grows as the coder
// fills it: its memory follows what comes out, never a size a header claims.
// False when the coder fails or more than limit bytes would be appended.
bool code(lzma_stream& stream, const std::uint8_t* input, std::size_t size, std::string& output,
          std::uint64_t limit) {
  const std::size_t start = output.size();
  // One byte past the limit: room to see the end without mistaking a full
  // buffer for more to come.
  const std::uint64_t room = limit + 1;
  output.resize(start + static_cast<std::size_t>(
                            std::min<std::uint64_t>(room, std::max<std::uint64_t>(size, 4096))));
  stream.next_in = input;
  stream.avail_in = size;
  std::size_t used = start;
  for (;;) {
    stream.next_out = reinterpret_cast<std::uint8_t*>(output.data()) + used;
    stream.avail_out = output.size() - used;
    const lzma_ret status = lzma_code(&stream, LZMA_FINISH);
    used = output.size() - stream.avail_out;
    if (used - start > limit) return false;
    if (status == LZMA_STREAM_END) {
      output.resize(used);
      return true;
    }
    if (status != LZMA_OK) return false;
    if (stream.avail_out == 0) {
      const std::uint64_t grown =
          std::min<std::uint64_t>(room, 2 * std::uint64_t{output.size() - start});
      output.resize(start + static_cast<std::size_t>(grown));
    }
  }
}

bool decompress(const std::uint8_t* data, std::size_t size, std::uint64_t limit,
                std::string& text) {
  if (size < kHeaderSize) return false;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&filters[0], nullptr, data, kPropertiesSize) != LZMA_OK) return false;
  const std::unique_ptr<lzma_options_lzma, void (*)(void*)> options(
      static_cast<lzma_options_lzma*>(filters[0].options), std::free);
  std::uint64_t claimed = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    claimed |= std::uint64_t{data[kPropertiesSize + i]} << (8 * i);
  }
  if (claimed != kUnknownSize) {
    if (claimed > limit) return false;
    limit = claimed;
  }
  // Nothing reaches further back than the text is long: a dictionary the
  // length of the longest text there can be decodes the same.
  const std::uint64_t longest = std::min(limit, kMostPerByte * (size - kHeaderSize));
  options->dict_size = static_cast<std::uint32_t>(std::max<std::uint64_t>(
      LZMA_DICT_SIZE_MIN, std::min<std::uint64_t>(options->dict_size, longest)));
  // With the size known, the data may still end in an end marker.
  options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  lzma_set_ext_size(*options, claimed);
  if (lzma_raw_decoder_memusage(filters) > kDecoderMemory) return false;
  Stream decoder;
  if (lzma_raw_decoder(&decoder.stream, filters) != LZMA_OK) return false;
  return code(decoder.stream, data + kHeaderSize, size - kHeaderSize, text, limit);
}

// The dictionary's size for a text of size bytes: the text's, rounded up to
// 2^n or 2^n + 2^(n-1) as LZMA's tools write it (xz reads no other in this
// format), at most the preset's.
std::uint32_t dictionaryFor(std::size_t size, std::uint32_t most) {
  std::uint32_t dictionary = LZMA_DICT_SIZE_MIN;
  while (dictionary < size && dictionary < most) {
    const bool power = (dictionary & (dictionary - 1)) == 0;
    dictionary = power ? dictionary + dictionary / 2 : dictionary / 3 * 4;
  }
  return std::min(dictionary, most);
}

// False when the memory runs out.
bool compress(const std::uint8_t* data, std::size_t size, std::string& out) {
  lzma_options_lzma options{};
  if (lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT)) return false;
  // A dictionary no larger than the text needs: the same data, and a
  // decoder that takes its size from the header needs no more memory.
  options.dict_size = dictionaryFor(size, options.dict_size);
  // No end marker: the header gives the size.
  options.ext_flags = 0;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  out.assign(kHeaderSize, '\0');
  auto* header = reinterpret_cast<std::uint8_t*>(out.data());
  if (lzma_properties_encode(&filters[0], header) != LZMA_OK) return false;
  for (std::size_t i = 0; i < 8; ++i) {
    header[kPropertiesSize + i] = static_cast<std::uint8_t>(std::uint64_t{size} >> (8 * i));
  }
  Stream encoder;
  if (lzma_raw_encoder(&encoder.stream, filters) != LZMA_OK) return false;
  return code(encoder.stream, data, size, out, kLongestText);
}

const std::uint8_t* bytesAt(lua_State* thread, int index, std::size_t& size) {
  return reinterpret_cast<const std::uint8_t*>(luaL_checklstring(thread, index, &size));
}

int utilCompress(lua_State* thread) {
  std::size_t size = 0;
  const std::uint8_t* data = bytesAt(thread, 1, size);
  if (size == 0) {
    lua_pushliteral(thread, "");
    return 1;
  }
  bool done = false;
  {
    std::string out;
    try {
      done = compress(data, size, out);
    } catch (const std::exception&) {
      done = false;
    }
    if (done) lua_pushlstring(thread, out.data(), out.size());
  }
  if (!done) return luaL_error(thread, "util.Compress: not enough memory");
  return 1;
}

int utilDecompress(lua_State* thread) {
  std::size_t size = 0;
  const std::uint8_t* data = bytesAt(thread, 1, size);
  std::uint64_t limit = kLongestText;
  if (!lua_isnoneornil(thread, 2)) {
    const lua_Number most = luaL_checknumber(thread, 2);
    if (!(most >= 0)) {
      limit = 0;
    } else if (most < static_cast<lua_Number>(limit)) {
      limit = static_cast<std::uint64_t>(most);
    }
  }
  bool done = false;
  {
    std::string text;
    try {
      done = decompress(data, size, limit, text);
    } catch (const std::exception&) {
      // Not enough memory for all the text: it is not a text this can give.
      done = false;
    }
    if (done) lua_pushlstring(thread, text.data(), text.size());
  }
  if (!done) lua_pushnil(thread);
  return 1;
}

int utilCrc(lua_State* thread) {
  std::size_t size = 0;
  const std::uint8_t* data = bytesAt(thread, 1, size);
  char text[16];
  std::snprintf(text, sizeof text, "%" PRIu32, lzma_crc32(data, size, 0));
  lua_pushstring(thread, text);
  return 1;
}

template <typename Context, void (*start)(Context*),
          void (*update)(Context*, std::size_t, const std::uint8_t*),
          void (*finish)(Context*, std::size_t, std::uint8_t*), std::size_t kDigestSize>
int hexDigest(lua_State* thread) {
  std::size_t size = 0;
  const std::uint8_t* data = bytesAt(thread, 1, size);
  Context context;
  start(&context);
  update(&context, size, data);
  std::uint8_t digest[kDigestSize];
  finish(&context, kDigestSize, digest);
  constexpr char kDigits[] = "0123456789abcdef";
  char text[2 * kDigestSize];
  for (std::size_t i = 0; i < kDigestSize; ++i) {
    text[2 * i] = kDigits[digest[i] >> 4];
    text[2 * i + 1] = kDigits[digest[i] & 0xF];
  }
  lua_pushlstring(thread, text, sizeof text);
  return 1;
}

}  // namespace

void openUtilLibrary(lua_State* thread) {
  lua_getglobal(thread, "util");
  if (lua_isnil(thread, -1)) {
    lua_pop(thread, 1);
    lua_newtable(thread);
    lua_pushvalue(thread, -1);
    lua_setglobal(thread, "util");
  }
  const luaL_Reg functions[] = {
      {"Compress", utilCompress},
      {"Decompress", utilDecompress},
      {"CRC", utilCrc},
      {"MD5", hexDigest<md5_ctx, md5_init, md5_update, md5_digest, MD5_DIGEST_SIZE>},
      {"SHA1", hexDigest<sha1_ctx, sha1_init, sha1_update, sha1_digest, SHA1_DIGEST_SIZE>},
      {"SHA256",
       hexDigest<sha256_ctx, sha256_init, sha256_update, sha256_digest, SHA256_DIGEST_SIZE>},
  };
  for (const luaL_Reg& function : functions) {
    lua_pushcfunction(thread, function.func);
    lua_setfield(thread, -2, function.name);
  }
  lua_pop(thread, 1);
}
