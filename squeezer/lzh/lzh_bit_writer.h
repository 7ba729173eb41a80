// The LZH encoder's bit output: the bit writer and the coding of one symbol
// and one offset. Inline because they run once per coded item; kept apart
// from LzhCompress so that codes of every length can be exercised directly.
#pragma once

#include <cstdint>

#include "squeezer/lzh/lzh_constants.h"
#include "squeezer/lzh/lzh_model.h"
#include "squeezer/lzh/lzh_offset_tables.h"
#include "squeezer/workspace.h"

// The encoder's pending bits, in locals while a block codes and written back
// to the workspace when it ends: Buf holds them from bit 15 down, Count of
// them (below 8 between writes). Bytes go out through PutSinkByte, which may
// raise EUnableToCompress.
struct TLzhBitWriter {
    uint32_t Buf;
    unsigned Count;

    // Appends the top l bits (1-16) of the 16-bit value c, whose lower bits
    // are zero. At most two whole bytes leave per call.
    void Write(TSqueezerWorkspace& w, unsigned l, uint32_t c) {
        uint32_t buf = Buf | (c >> Count);
        unsigned n = Count + l;
        if (n >= 8) {
            PutSinkByte(w, static_cast<uint8_t>(buf >> 8));
            n -= 8;
            if (n >= 8) {
                PutSinkByte(w, static_cast<uint8_t>(buf));
                n -= 8;
                // What did not fit in buf: the last n bits of c (a shift by
                // 16 leaves nothing).
                buf = (c << (l - n)) & 0xFFFF;
            } else {
                buf = (buf << 8) & 0xFFFF;
            }
        }
        Buf = buf;
        Count = n;
    }

    // The last partial byte, completed with zero bits.
    void Flush(TSqueezerWorkspace& w) {
        if (Count > 0) PutSinkByte(w, static_cast<uint8_t>(Buf >> 8));
    }
};

// Writes the current code of symbol s and counts it. The code is collected
// from the leaf up, each node's bit being its number's lowest bit, into the
// top of 32 bits; a code of more than 16 bits (very uneven counts) goes out in
// two pieces. The update counts the same nodes from the leaf up, so one walk
// serves both: each node below the first that ties with the next node's count
// is counted as the walk passes. From that node on, the update exchanges; the
// rest of the code is collected first (the counts do not touch the parent
// links it follows), then the update goes on from there as usual. Before a
// rebuild the code is that of the old tree, so that case collects it whole
// first.
inline void LzhEncodeSymbol(TSqueezerWorkspace& w, TLzhBitWriter& out, const TLzhModel& m,
                            unsigned s) {
    using namespace lzh;
    uint16_t* const freq = m.Freq;
    const int16_t* const parent = m.Parent;
    const bool rebuild = freq[kRoot] == kRebuildLimit;
    uint32_t code = 0;
    unsigned len = 0;
    unsigned k = static_cast<unsigned>(parent[kLeafMark + s]);
    unsigned from = kRoot; // where the update goes on; the root when it is done
    if (!rebuild) [[likely]] {
        do {
            code = (code >> 1) | (k << 31);
            ++len;
            const unsigned f = freq[k];
            if (f == freq[k + 1]) [[unlikely]] {
                from = k;
                k = static_cast<unsigned>(parent[k]);
                break;
            }
            freq[k] = static_cast<uint16_t>(f + 1);
            k = static_cast<unsigned>(parent[k]);
        } while (k != kRoot);
    }
    for (; k != kRoot; k = static_cast<unsigned>(parent[k])) {
        code = (code >> 1) | (k << 31);
        ++len;
    }
    if (len > 16) {
        out.Write(w, 16, code >> 16);
        out.Write(w, len - 16, code & 0xFFFF);
    } else {
        out.Write(w, len, code >> 16);
    }
    if (rebuild) [[unlikely]]
        LzhUpdateModel(m, s);
    else if (from == kRoot)
        ++freq[kRoot]; // never exchanged: the stop value above it is higher
    else
        lzh_detail::CountUpFrom(m, from);
}

// The fixed code of the offset's upper six bits, then its lower six bits.
inline void LzhEncodeOffset(TSqueezerWorkspace& w, TLzhBitWriter& out, unsigned p) {
    const unsigned u = p >> 6;
    out.Write(w, kLzhOffset.CodeLen[u], uint32_t{kLzhOffset.Code[u]} << 8);
    out.Write(w, 6, (p & 63u) << 10);
}
