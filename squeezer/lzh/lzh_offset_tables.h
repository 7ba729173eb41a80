// The fixed prefix code of a match offset's upper six bits.
//
// A match offset p (0-4095) is sent as a code word for u = p >> 6 followed by
// the six low bits of p as they are. Small u (recent positions) are the most
// common, so the code words are short for them:
//
//     u        length   first word   last word
//     0          3      000          000
//     1-3        4      0010         0100
//     4-11       5      01010        10001
//     12-23      6      100100       101111
//     24-47      7      1100000      1110111
//     48-63      8      11110000     11111111
//
// The words are canonical: in ascending order of u, each is the previous word
// plus one, shifted left by however much the length grows, starting from all
// zeros. The code is complete, so every byte begins with exactly one word.
//
// The four tables below are generated from the lengths alone by
// MakeLzhOffsetTables at compile time; the static_asserts pin known entries.
//   encoder: CodeLen[u]   the word's length
//            Code[u]      the word at the top of a byte (0x00, 0x20, 0x30, ...)
//   decoder: UpperOf[b]   the u whose word begins byte b
//            LenOf[b]     that word's length
#pragma once

#include <cstdint>

struct TLzhOffsetTables {
    uint8_t CodeLen[64];
    uint8_t Code[64];
    uint8_t UpperOf[256];
    uint8_t LenOf[256];
};

constexpr TLzhOffsetTables MakeLzhOffsetTables() {
    TLzhOffsetTables t{};
    for (unsigned u = 0; u < 64; ++u)
        t.CodeLen[u] = u < 1 ? 3 : u < 4 ? 4 : u < 12 ? 5 : u < 24 ? 6 : u < 48 ? 7 : 8;
    unsigned word = 0;
    for (unsigned u = 0; u < 64; ++u) {
        const unsigned len = t.CodeLen[u];
        if (u > 0) word = (word + 1) << (len - t.CodeLen[u - 1]);
        const unsigned top = word << (8 - len);
        t.Code[u] = static_cast<uint8_t>(top);
        // Every byte that starts with this word decodes to u.
        for (unsigned b = top; b < top + (1u << (8 - len)); ++b) {
            t.UpperOf[b] = static_cast<uint8_t>(u);
            t.LenOf[b] = static_cast<uint8_t>(len);
        }
    }
    return t;
}

inline constexpr TLzhOffsetTables kLzhOffset = MakeLzhOffsetTables();

static_assert(kLzhOffset.Code[0] == 0x00 && kLzhOffset.Code[1] == 0x20 &&
              kLzhOffset.Code[2] == 0x30 && kLzhOffset.Code[3] == 0x40 &&
              kLzhOffset.Code[4] == 0x50 && kLzhOffset.Code[5] == 0x58);
static_assert(kLzhOffset.Code[11] == 0x88 && kLzhOffset.Code[12] == 0x90 &&  // 10001, 100100
              kLzhOffset.Code[23] == 0xBC && kLzhOffset.Code[24] == 0xC0 &&  // 101111, 1100000
              kLzhOffset.Code[47] == 0xEE && kLzhOffset.Code[48] == 0xF0 &&  // 1110111, 11110000
              kLzhOffset.Code[62] == 0xFE && kLzhOffset.Code[63] == 0xFF);
static_assert(kLzhOffset.UpperOf[0x1F] == 0 && kLzhOffset.UpperOf[0x20] == 1 &&
              kLzhOffset.UpperOf[0x4F] == 3 && kLzhOffset.UpperOf[0x50] == 4 &&
              kLzhOffset.UpperOf[0x8F] == 11 && kLzhOffset.UpperOf[0x90] == 12 &&
              kLzhOffset.UpperOf[0xBF] == 23 && kLzhOffset.UpperOf[0xC0] == 24 &&
              kLzhOffset.UpperOf[0xEF] == 47 && kLzhOffset.UpperOf[0xF0] == 48 &&
              kLzhOffset.UpperOf[0xFF] == 63);
static_assert(kLzhOffset.LenOf[0x1F] == 3 && kLzhOffset.LenOf[0x20] == 4 &&
              kLzhOffset.LenOf[0x4F] == 4 && kLzhOffset.LenOf[0x50] == 5 &&
              kLzhOffset.LenOf[0x8F] == 5 && kLzhOffset.LenOf[0x90] == 6 &&
              kLzhOffset.LenOf[0xBF] == 6 && kLzhOffset.LenOf[0xC0] == 7 &&
              kLzhOffset.LenOf[0xEF] == 7 && kLzhOffset.LenOf[0xF0] == 8);
// The last word is all ones, so the code fills the byte space exactly.
static_assert((kLzhOffset.Code[63] >> (8 - kLzhOffset.CodeLen[63])) == 0xFF);
