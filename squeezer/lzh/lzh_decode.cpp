// The LZH decoder: bit reader, symbol and offset decoding, and LzhExpand.
//
// The stream is a sequence of items, bits packed most significant first:
//   literal   code(s), s < 256                       -> the byte s
//   match     code(s), s >= 256, offset code(p)       -> s - 253 bytes copied
//             from ring position r - p - 1 onward, one at a time (a copy may
//             overlap its own output, which repeats it)
// where code(s) is the current adaptive code of s (lzh_model.h) and the offset
// code is the fixed code of p >> 6 followed by the six low bits of p
// (lzh_offset_tables.h). The stream has no length and no end mark: the
// decoder stops once it has produced the block's expanded size.
//
// Nothing in the stream can make the decoder fail or leave its tables: every
// bit string walks the model tree to a leaf, every offset is 12 bits and every
// ring index is masked. A damaged stream yields wrong bytes, which the
// block's checksum reports.
#include <cstring>

#include "squeezer/lzh/lzh.h"
#include "squeezer/lzh/lzh_constants.h"
#include "squeezer/lzh/lzh_model.h"
#include "squeezer/lzh/lzh_offset_tables.h"
#include "squeezer/lzh/lzh_tables.h"
#include "squeezer/workspace.h"

namespace {
using namespace lzh;

// The decoder's bit buffer, in locals while a block decodes and written back
// to the workspace when it ends. The pending bits stand at the top of Buf
// (the next in bit 31), Count of them; the 16-bit buffer of the workspace is
// Buf's upper half, and the lower half is always zero.
//
// Each read first tops the buffer up with one byte when it holds 8 bits or
// fewer, which always suffices since no read takes more than 8 bits. Past the
// end of the coded data (EndOfInput set) the byte is taken as 0, so the
// decoder reads zero bits for as long as it keeps asking.
//
// The byte is fetched out of line: once per eight bits, while the bit loops
// keep their state in registers.
[[gnu::noinline]] uint32_t NextCodedByte(TSqueezerWorkspace& w) {
    const uint32_t b = GetSourceByte(w);
    return w.EndOfInput ? 0 : b;
}

struct TBitReader {
    uint32_t Buf;
    unsigned Count;

    void TopUp(TSqueezerWorkspace& w) {
        if (Count <= 8) {
            Buf |= NextCodedByte(w) << (24 - Count);
            Count += 8;
        }
    }
    unsigned ReadByte(TSqueezerWorkspace& w) {
        TopUp(w);
        const unsigned v = Buf >> 24;
        Buf <<= 8;
        Count -= 8;
        return v;
    }
    // n is 1 to 6.
    unsigned ReadBits(TSqueezerWorkspace& w, unsigned n) {
        TopUp(w);
        const unsigned v = Buf >> (32 - n);
        Buf <<= n;
        Count -= n;
        return v;
    }
};

// Walks the tree from the root, one bit a step (each read topped up as
// above), to the leaf of the symbol, so codes of any length are accepted;
// then counts the symbol.
inline unsigned DecodeSymbol(TSqueezerWorkspace& w, TBitReader& in, const TLzhModel& m) {
    const int16_t* const child = m.Child;
    uint32_t buf = in.Buf;
    unsigned count = in.Count;
    unsigned c = static_cast<unsigned>(child[kRoot]);
    do {
        if (count <= 8) {
            buf |= NextCodedByte(w) << (24 - count);
            count += 8;
        }
        c = static_cast<unsigned>(child[c + (buf >> 31)]);
        buf <<= 1;
        --count;
    } while (c < kLeafMark);
    in.Buf = buf;
    in.Count = count;
    const unsigned symbol = c - kLeafMark;
    LzhUpdateModel(m, symbol);
    return symbol;
}

// The next byte holds the code word of the upper six bits followed by the
// first 8 - length of the lower six; the remaining length - 2 follow.
inline unsigned DecodeOffset(TSqueezerWorkspace& w, TBitReader& in) {
    const unsigned b = in.ReadByte(w);
    const unsigned upper = kLzhOffset.UpperOf[b];
    const unsigned n = kLzhOffset.LenOf[b] - 2u; // 1 to 6
    const unsigned x = in.ReadBits(w, n);
    return (upper << 6) | (((b << n) | x) & 63u);
}
// Copies a match one byte at a time from ring position `from` to position r
// (a copy may overlap its own output, which repeats it) and hands each byte
// to the sink. Copied whole even when it crosses the expanded size: the size
// is tested only between items.
//
// When the whole match fits in the output buffer and under the limit and no
// key applies, the bytes go straight into the buffer with the engine's sums
// and counts updated once: exactly what as many PutSinkByte calls would do,
// since none of them would flush, raise or scramble.
inline void CopyMatch(TSqueezerWorkspace& w, uint8_t* ring, unsigned r, unsigned from,
                      unsigned length) {
    const auto n = static_cast<int32_t>(length);
    if (!w.XorOutput && w.OutEnd - w.OutCursor >= n && w.OutLimit >= n) {
        uint8_t* const out = w.OutCursor;
        uint32_t sum = 0;
        for (unsigned k = 0; k < length; ++k) {
            const uint8_t b = ring[from];
            out[k] = b;
            ring[r] = b;
            sum += b;
            from = (from + 1) & kRingMask;
            r = (r + 1) & kRingMask;
        }
        w.OutCursor = out + n;
        w.OutSum += sum;
        w.OutCount += n;
        w.OutLimit -= n;
        return;
    }
    for (unsigned k = 0; k < length; ++k) {
        const uint8_t b = ring[from];
        PutSinkByte(w, b);
        ring[r] = b;
        from = (from + 1) & kRingMask;
        r = (r + 1) & kRingMask;
    }
}
} // namespace

void LzhExpand(TSqueezerWorkspace& w, int32_t expandedSize) {
    // A negative size from a damaged header produces nothing, like 0.
    if (expandedSize <= 0) return;
    TLzhTablesGuard tables(w);
    LzhStartModel(w);
    // Positions 4036-4095 are filled too: a foreign stream that copies from
    // them before writing them gets spaces, never leftover heap.
    uint8_t* const ring = w.Lzh.Ring;
    std::memset(ring, kFillByte, kRingSize);

    const TLzhModel m{w.Lzh.NodeFreq, w.Lzh.NodeParent, w.Lzh.NodeChild};
    TBitReader in{uint32_t{w.Lzh.InBitBuf} << 16, w.Lzh.InBitCount};
    unsigned r = kFirstPosition;
    // Counted in 64 bits: the last match may run up to 59 bytes past the size.
    int64_t produced = 0;
    while (produced < expandedSize) {
        const unsigned c = DecodeSymbol(w, in, m);
        if (c < kLiterals) {
            PutSinkByte(w, static_cast<uint8_t>(c));
            ring[r] = static_cast<uint8_t>(c);
            r = (r + 1) & kRingMask;
            ++produced;
        } else {
            const unsigned p = DecodeOffset(w, in);
            const unsigned length = c - kLengthBias;
            CopyMatch(w, ring, r, (r - p - 1) & kRingMask, length);
            r = (r + length) & kRingMask;
            produced += length;
        }
    }
    w.Lzh.InBitBuf = static_cast<uint16_t>(in.Buf >> 16);
    w.Lzh.InBitCount = static_cast<uint8_t>(in.Count);
}
