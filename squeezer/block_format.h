// The compressed block: a 21-byte header followed directly by coded data.
//
//   offset  size  field          contents
//   ------  ----  -------------  ---------------------------------------------
//        0     5  Magic          "QRAX" 0x1A
//        5     3  MethodID       "NON" | "RLE" | "LZH" | "CUS" | "LH5" | custom
//        8     4  ExpandedSize   int32 LE, bytes of uncompressed data
//       12     1  ArchiveType    0 = single block; anything else is caMulti
//       13     4  Checksum       int32 LE, sum of uncompressed bytes mod 2^32
//                                (a locked block may hold Key + sum instead)
//       17     4  LockMode       int32 LE: <= 0 unlocked, > 0 needs a key,
//                                2 = coded bytes XORed with the key bytes
//       21     -  coded data     to the end of the source stream
//
// The header records no length for the coded data: a block is always the last
// thing in the stream handed to the expander. All fields are little-endian and
// unaligned, so they are read and written byte by byte.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace block {
inline constexpr int kHeaderSize = 21;
inline constexpr std::array<uint8_t, 5> kMagic = {'Q', 'R', 'A', 'X', 0x1A};
inline constexpr int kOffMethodID = 5;
inline constexpr int kOffExpandedSize = 8;
inline constexpr int kOffArchiveType = 12;
inline constexpr int kOffChecksum = 13;
inline constexpr int kOffLockMode = 17;
static_assert(kOffLockMode + 4 == kHeaderSize, "header fields fill exactly 21 bytes");

// Position in this table is the method's MethodIndex.
inline constexpr std::array<std::string_view, 5> kMethodIDs = {"NON", "RLE", "LZH", "CUS", "LH5"};
enum MethodIndex : uint8_t { kStored = 0, kRLE = 1, kLZH = 2, kCustom = 3, kLH5 = 4 };

inline int32_t GetLE32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                uint32_t{p[3]} << 24);
}
inline void PutLE32(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}
} // namespace block
