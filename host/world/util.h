// The util library's functions over the machine's libraries (the rest of it
// is Lua): the hashes through Nettle, CRC-32 and LZMA through liblzma.
#pragma once

#include <lua.hpp>

// Into the global util (made if there is none: the world's lua/util.lua
// makes it first):
//   util.CRC(text)                  CRC-32 as decimal text
//   util.MD5/SHA1/SHA256(text)      the digest in lower-case hex
//   util.Compress(text)             LZMA in the game's format: the 5 bytes
//                                   of the properties, the size as 8 bytes
//                                   little-endian, the data; "" for ""
//   util.Decompress(data, maxSize)  the text, or nil for data that is not
//                                   that or would be longer than maxSize
void openUtilLibrary(lua_State* thread);
