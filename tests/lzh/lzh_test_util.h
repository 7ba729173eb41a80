// Helpers of the LZH tests: both directions through CodeStream, a symbol
// trace of a coded stream, and the table references of a workspace.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "squeezer/lzh/lzh_constants.h"
#include "squeezer/lzh/lzh_model.h"
#include "squeezer/lzh/lzh_offset_tables.h"
#include "squeezer/lzh/lzh_tables.h"
#include "squeezer/squeezer.h"
#include "test_util.h"

namespace lzhtest {

// Lets any coded size through: tiny and incompressible inputs grow.
inline constexpr int32_t kNoLimit = INT32_MIN / 2;

inline Bytes Compress(TSqueezer& sq, const Bytes& in) {
    TMemoryStream src, dst;
    Load(src, in);
    int32_t checksum = 0;
    sq.CodeStream(dst, src, static_cast<int32_t>(in.size()), 0, block::kLZH, checksum, false,
                  false);
    return Contents(dst);
}

inline Bytes Compress(const Bytes& in) {
    TSqueezer sq(nullptr);
    sq.CompressMargin = kNoLimit;
    return Compress(sq, in);
}

inline Bytes Expand(TSqueezer& sq, const Bytes& coded, int32_t expandedSize) {
    TMemoryStream src, dst;
    Load(src, coded);
    int32_t checksum = 0;
    sq.CodeStream(dst, src, static_cast<int32_t>(coded.size()), expandedSize, block::kLZH,
                  checksum, true, false);
    return Contents(dst);
}

inline Bytes Expand(const Bytes& coded, int32_t expandedSize) {
    TSqueezer sq(nullptr);
    return Expand(sq, coded, expandedSize);
}

// True when no LZH table of the workspace is allocated.
inline bool NoTables(const TSqueezerWorkspace& w) {
    const TLzhState& t = w.Lzh;
    return !t.Ring && !t.TreeLeft && !t.TreeRight && !t.TreeParent && !t.PrefixLen &&
           !t.NodeFreq && !t.NodeParent && !t.NodeChild;
}

// What a coded stream says, read independently of the decoder's loop with the
// model's public operations: each symbol with the length of its code.
struct TSymbolTrace {
    std::vector<unsigned> Symbols;
    std::vector<unsigned> CodeLengths;
    std::vector<unsigned> Offsets; // one per match
    size_t Produced = 0;
};

inline TSymbolTrace TraceSymbols(const Bytes& coded, size_t expandedSize) {
    using namespace lzh;
    TSqueezer sq(nullptr);
    TSqueezerWorkspace& w = sq.Workspace();
    TLzhTablesGuard tables(w);
    LzhStartModel(w);
    size_t bitPos = 0;
    auto bit = [&]() -> unsigned {
        const size_t byte = bitPos >> 3;
        const unsigned b = byte < coded.size() ? (coded[byte] >> (7 - (bitPos & 7))) & 1u : 0u;
        ++bitPos;
        return b;
    };
    TSymbolTrace t;
    while (t.Produced < expandedSize) {
        unsigned c = static_cast<unsigned>(w.Lzh.NodeChild[kRoot]);
        unsigned len = 0;
        while (c < kLeafMark) {
            c = static_cast<unsigned>(w.Lzh.NodeChild[c + bit()]);
            ++len;
        }
        const unsigned s = c - kLeafMark;
        LzhUpdateModel(w, s);
        t.Symbols.push_back(s);
        t.CodeLengths.push_back(len);
        if (s < kLiterals) {
            ++t.Produced;
        } else {
            unsigned b = 0;
            for (int k = 0; k < 8; ++k) b = b << 1 | bit();
            unsigned low = b;
            for (unsigned k = 0; k + 2 < kLzhOffset.LenOf[b]; ++k) low = low << 1 | bit();
            t.Offsets.push_back(unsigned{kLzhOffset.UpperOf[b]} << 6 | (low & 63u));
            t.Produced += s - kLengthBias;
        }
    }
    return t;
}

} // namespace lzhtest
