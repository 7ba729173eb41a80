// The -lh5- decoder: bit input, decode tables, the three length lists and the
// symbol loop (Lh5Expand).
//
// Stream layout, most significant bit first throughout:
//
//   block := count:16                  character symbols in the block, 0 = 65536
//            bit-length list           lengths of the 19 bit-length symbols
//                                      (5-bit count, 2-bit zero run after the 3rd)
//            character list            lengths of the 510 character symbols,
//                                      coded with the bit-length code (9-bit count)
//            offset-slot list          lengths of the 14 offset slots (4-bit count)
//            count x (char code [slot code, slot-1 extra bits if slot >= 2])
//   stream := block* then zero bits up to the byte boundary
//
// A list whose count field is 0 is followed by one symbol value: the code is
// then degenerate, every code word is empty and stands for that symbol.
//
// The bit input keeps exactly the bytes the stream's own bit window would
// hold: the next 16 bits plus the rest of the last byte taken (16 to 23 bits),
// taking a byte from the engine only when fewer than 16 remain. The engine's
// refills (and with them its progress reports and reads) therefore happen at
// the same points of the stream as in a decoder that fetches byte by byte.
//
// Decoded bytes go into the history ring and are handed to the engine in runs
// (PutSinkBytes) rather than one call per byte. Every run is handed over
// before the next input refill, before each block head (whose refusal raises)
// and at the end, so the engine sees its reads, writes and progress reports
// in the same order as with one PutSinkByte per byte.
//
// The ring is 16384 bytes of the 16641-byte Window, though offsets reach back
// only 8192: the unused half lets a match copy eight bytes at a time and
// overrun its end without touching any byte a later match may still read.
// Every entry starts as a space, so a match reaching before the start of the
// data copies spaces.
#include <cstring>

#include "squeezer/lh5/lh5.h"
#include "squeezer/lh5/lh5_decode.h"
#include "squeezer/lh5/lh5_sink.h"
#include "squeezer/lh5/lh5_tables.h"
#include "squeezer/workspace.h"

using namespace lh5;

namespace {

constexpr unsigned kRingSize = 2 * kWindowSize; // see the top of the file
constexpr unsigned kRingMask = kRingSize - 1;
constexpr unsigned kCopySlack = 8;              // bytes a chunked copy may overrun
// Decoded bytes not yet handed over are sent once they reach this many, which
// keeps them clear of what the next match may write (at most 256 + 8 bytes).
constexpr unsigned kSendAt = kWindowSize;
static_assert(kRingSize + kCopySlack <= kWindowEntries);
// A copy writes at most 256 + 8 bytes ahead of the ring position; neither the
// history an offset reaches nor the unsent bytes (fewer than kSendAt + 256)
// may lie there.
static_assert(kWindowSize + kMaxMatch + kCopySlack <= kRingSize);
static_assert(kSendAt + 2 * kMaxMatch + kCopySlack <= kRingSize);

[[noreturn]] void RefuseTable() { throw ELZHBadDecodeTable(msg::BadDecodeTable); }

// Walks an overflow tree from node j, taking bits from the top of `bits`,
// until a symbol (a value below symbolCount) is reached.
[[gnu::always_inline]] inline unsigned WalkTree(const uint16_t* zero, const uint16_t* one,
                                                unsigned j, uint32_t bits,
                                                unsigned symbolCount) {
    do {
        j = (bits & 0x80000000u) ? one[j] : zero[j];
        bits <<= 1;
    } while (j >= symbolCount);
    return j;
}

class Lh5Decoder {
public:
    explicit Lh5Decoder(TSqueezerWorkspace& w)
        : w_(w), s_(w.Lh5), win_(w.Lh5.Window), xorIn_(w.XorInput) {}

    void Run(int32_t expandedSize);

private:
    // The hot loop's registers. It keeps them in a local copy and hands them
    // to the out-of-line paths by value, so that its own copy never has its
    // address taken and can stay in registers.
    struct Regs {
        uint32_t buf;        // next bits of the stream, the first in bit 31; 0 past `avail`
        int avail;           // valid bits in buf: 16..23 between steps
        const uint8_t* cur;  // the engine's input cursor and end, held locally
        const uint8_t* end;
        uint32_t sum;        // the engine's InSum, held locally
        uint32_t r;          // ring position of the next decoded byte
        uint32_t unsent;     // decoded bytes before r not yet handed to the engine
    };

    // Takes bytes until at least 16 bits are held: one or two, never more.
    [[gnu::always_inline]] void TopUp(Regs& g) {
        while (g.avail < 16) {
            if (g.cur != g.end) [[likely]] {
                uint32_t b = *g.cur++;
                g.sum += b;
                if (xorIn_) [[unlikely]]
                    b = KeyXorByte(w_, static_cast<uint8_t>(b));
                g.buf |= b << (24 - g.avail);
                g.avail += 8;
            } else {
                g = FetchSlow(g);
            }
        }
    }
    // Drops n bits (n <= 16) and tops up.
    [[gnu::always_inline]] void ShiftInBits(Regs& g, unsigned n) {
        g.buf <<= n;
        g.avail -= static_cast<int>(n);
        TopUp(g);
    }
    // Returns the next n bits (n <= 16; 0 bits give 0) and drops them.
    [[gnu::always_inline]] uint32_t TakeBits(Regs& g, unsigned n) {
        const uint32_t v = n ? g.buf >> (32 - n) : 0;
        ShiftInBits(g, n);
        return v;
    }

    [[gnu::noinline]] Regs FetchSlow(Regs g);
    [[gnu::noinline]] Regs SendPending(Regs g);
    [[gnu::noinline]] Regs ReadBlockHead(Regs g);
    void ReadAuxBitLengths(Regs& g, unsigned symbolCount, unsigned countBits, int specialIndex);
    void ReadCharBitLengths(Regs& g);

    TSqueezerWorkspace& w_;
    TLh5State& s_;
    uint8_t* const win_;
    const bool xorIn_;
    bool ended_ = false; // the engine reported the end of the input: zero bits from now on
};

// The input buffer is used up: hand over the decoded bytes, then let the
// engine refill. Once it reports the end (or an abort), the stream goes on as
// zero bits and the engine is not asked again.
Lh5Decoder::Regs Lh5Decoder::FetchSlow(Regs g) {
    uint32_t b = 0;
    if (!ended_) {
        g = SendPending(g);
        w_.InCursor = g.cur;
        w_.InSum = g.sum;
        b = GetSourceByte(w_);
        if (w_.EndOfInput) {
            ended_ = true;
            b = 0;
            // The engine's cursor stays where the refill left it; locally the
            // buffer reads as empty from now on.
            g.cur = g.end = nullptr;
        } else {
            g.cur = w_.InCursor;
            g.end = w_.InEnd;
            g.sum = w_.InSum;
        }
    }
    g.buf |= b << (24 - g.avail);
    g.avail += 8;
    return g;
}

Lh5Decoder::Regs Lh5Decoder::SendPending(Regs g) {
    if (g.unsent == 0) return g;
    const uint32_t start = (g.r - g.unsent) & kRingMask;
    if (start + g.unsent <= kRingSize) {
        PutSinkBytes(w_, win_ + start, g.unsent);
    } else {
        const uint32_t first = kRingSize - start;
        PutSinkBytes(w_, win_ + start, first);
        PutSinkBytes(w_, win_, g.unsent - first);
    }
    g.unsent = 0;
    return g;
}

void Lh5Decoder::ReadAuxBitLengths(Regs& g, unsigned symbolCount, unsigned countBits,
                                   int specialIndex) {
    const unsigned n = TakeBits(g, countBits);
    if (n == 0) {
        // Degenerate code: one symbol, empty code words.
        const unsigned v = TakeBits(g, countBits);
        if (v >= symbolCount) RefuseTable();
        std::memset(s_.AuxBitLen, 0, symbolCount);
        for (unsigned k = 0; k < (1u << kAuxTableBits); ++k) s_.AuxLookup[k] = static_cast<uint16_t>(v);
        return;
    }
    if (n > symbolCount) RefuseTable();
    unsigned i = 0;
    while (i < n) {
        // 3 bits give 0..6; 7 is followed by a run of 1 bits ended by a 0.
        unsigned c = g.buf >> 29;
        if (c == 7) {
            uint32_t mask = 1u << (12 + 16);
            while (mask >= (1u << 16) && (g.buf & mask)) {
                ++c;
                mask >>= 1;
            }
            // Longer than the longest code word (also a run of 1 bits that
            // fills the window): no stream of a usable code says this.
            if (c > kMaxCodeLen) RefuseTable();
        }
        ShiftInBits(g, c < 7 ? 3 : c - 3);
        s_.AuxBitLen[i++] = static_cast<uint8_t>(c);
        if (static_cast<int>(i) == specialIndex) {
            unsigned z = TakeBits(g, 2);
            while (z-- > 0) s_.AuxBitLen[i++] = 0;
        }
    }
    while (i < symbolCount) s_.AuxBitLen[i++] = 0;
    BuildDecodeTable(s_, symbolCount, s_.AuxBitLen, kAuxTableBits, s_.AuxLookup);
}

void Lh5Decoder::ReadCharBitLengths(Regs& g) {
    const unsigned n = TakeBits(g, kCharCountBits);
    if (n == 0) {
        const unsigned v = TakeBits(g, kCharCountBits);
        if (v >= kCharSymbols) RefuseTable();
        std::memset(s_.CharBitLen, 0, kCharSymbols);
        for (unsigned k = 0; k < (1u << kCharTableBits); ++k) s_.CharLookup[k] = static_cast<uint16_t>(v);
        return;
    }
    if (n > kCharSymbols) RefuseTable();
    unsigned i = 0;
    while (i < n) {
        unsigned c = s_.AuxLookup[g.buf >> 24];
        if (c >= kBitLenSymbols)
            c = WalkTree(s_.ZeroChild, s_.OneChild, c, g.buf << kAuxTableBits, kBitLenSymbols);
        ShiftInBits(g, s_.AuxBitLen[c]);
        if (c <= 2) {
            unsigned run = c == 0 ? 1 : c == 1 ? TakeBits(g, 4) + 3 : TakeBits(g, kCharCountBits) + 20;
            if (i + run > kCharSymbols) RefuseTable(); // the run would pass symbol 509
            std::memset(s_.CharBitLen + i, 0, run);
            i += run;
        } else {
            s_.CharBitLen[i++] = static_cast<uint8_t>(c - 2);
        }
    }
    if (i < kCharSymbols) std::memset(s_.CharBitLen + i, 0, kCharSymbols - i);
    BuildDecodeTable(s_, kCharSymbols, s_.CharBitLen, kCharTableBits, s_.CharLookup);
}

Lh5Decoder::Regs Lh5Decoder::ReadBlockHead(Regs g) {
    s_.SymbolsLeft = static_cast<uint16_t>(TakeBits(g, kCountFieldBits));
    ReadAuxBitLengths(g, kBitLenSymbols, kBitLenCountBits, kBitLenSpecial);
    ReadCharBitLengths(g);
    ReadAuxBitLengths(g, kOffsetSlots, kOffsetCountBits, -1);
    return g;
}

void Lh5Decoder::Run(int32_t expandedSize) {
    Regs g{0, 0, w_.InCursor, w_.InEnd, w_.InSum, 0, 0};
    TopUp(g); // the first two bytes
    std::memset(win_, ' ', kRingSize + kCopySlack);

    const uint16_t* const charLookup = s_.CharLookup;
    const uint8_t* const charBitLen = s_.CharBitLen;
    const uint16_t* const auxLookup = s_.AuxLookup;
    const uint8_t* const auxBitLen = s_.AuxBitLen;
    const uint16_t* const zero = s_.ZeroChild;
    const uint16_t* const one = s_.OneChild;
    uint8_t* const win = win_;
    uint16_t symbolsLeft = 0;
    // 64 bits: a last match may carry the count past 2^31 - 1.
    int64_t produced = 0;

    while (produced < expandedSize) {
        if (g.unsent >= kSendAt) [[unlikely]]
            g = SendPending(g);
        if (symbolsLeft == 0) [[unlikely]] {
            g = SendPending(g);
            g = ReadBlockHead(g);
            symbolsLeft = s_.SymbolsLeft;
        }
        --symbolsLeft; // 16 bits: a head count of 0 gives 65536 symbols

        unsigned c = charLookup[g.buf >> (32 - kCharTableBits)];
        if (c >= kCharSymbols) [[unlikely]]
            c = WalkTree(zero, one, c, g.buf << kCharTableBits, kCharSymbols);
        ShiftInBits(g, charBitLen[c]);

        if (c < kFirstMatchSymbol) {
            win[g.r] = static_cast<uint8_t>(c);
            g.r = (g.r + 1) & kRingMask;
            ++g.unsent;
            ++produced;
            continue;
        }

        const unsigned len = c - kMatchSymbolBias;
        unsigned slot = auxLookup[g.buf >> (32 - kAuxTableBits)];
        if (slot >= kOffsetSlots) [[unlikely]]
            slot = WalkTree(zero, one, slot, g.buf << kAuxTableBits, kOffsetSlots);
        ShiftInBits(g, auxBitLen[slot]);
        unsigned offset = 0;
        if (slot != 0) offset = (1u << (slot - 1)) + TakeBits(g, slot - 1);

        const uint32_t src = (g.r - offset - 1) & kRingMask;
        produced += len;
        if (src + len <= kRingSize && g.r + len <= kRingSize) [[likely]] {
            uint8_t* d = win + g.r;
            const uint8_t* sp = win + src;
            if (offset + 1 >= kCopySlack || src > g.r) {
                // Far enough apart that each 8-byte piece reads only bytes
                // already final; the overrun lands in bytes no one reads.
                for (unsigned k = 0; k < len; k += 8) {
                    uint64_t x;
                    std::memcpy(&x, sp + k, 8);
                    std::memcpy(d + k, &x, 8);
                }
            } else {
                for (unsigned k = 0; k < len; ++k) d[k] = sp[k];
            }
            g.r += len;
            if (g.r == kRingSize) g.r = 0;
        } else {
            uint32_t sp = src;
            for (unsigned k = 0; k < len; ++k) {
                win[g.r] = win[sp];
                g.r = (g.r + 1) & kRingMask;
                sp = (sp + 1) & kRingMask;
            }
        }
        g.unsent += len;
    }
    g = SendPending(g);

    // Leave the bit input as the stream's own 16-bit window and pending byte.
    s_.BitWindow = static_cast<uint16_t>(g.buf >> 16);
    s_.PendingBits = static_cast<uint8_t>(g.avail - 16);
    s_.PendingByte = static_cast<uint8_t>(g.buf >> 8);
    s_.SymbolsLeft = symbolsLeft;
    if (!ended_) {
        w_.InCursor = g.cur;
        w_.InSum = g.sum;
    }
}

} // namespace

void BuildDecodeTable(TLh5State& s, unsigned symbolCount, const uint8_t* bitLengths,
                      unsigned tableBits, uint16_t* lookupTable) {
    uint32_t count[kMaxCodeLen + 1] = {};
    for (unsigned i = 0; i < symbolCount; ++i) {
        if (bitLengths[i] > kMaxCodeLen) RefuseTable();
        ++count[bitLengths[i]];
    }
    // start(L): the first code word of length L, left-aligned in 16 bits.
    // Summed in 32 bits: only a complete code (exactly 65536) is usable. A
    // 16-bit sum would let an over-full list that wraps to 0 through, and its
    // code words would run past the end of the lookup table; a list of all
    // zero lengths (sum 0) would leave the table as the last block left it.
    uint32_t start[kMaxCodeLen + 2];
    uint32_t weight[kMaxCodeLen + 1];
    start[1] = 0;
    for (unsigned len = 1; len <= kMaxCodeLen; ++len) {
        weight[len] = 1u << (kMaxCodeLen - len);
        start[len + 1] = start[len] + count[len] * weight[len];
    }
    if (start[kMaxCodeLen + 1] != (1u << kMaxCodeLen)) RefuseTable();

    const unsigned shift = kMaxCodeLen - tableBits;
    for (unsigned len = 1; len <= tableBits; ++len) {
        start[len] >>= shift;
        weight[len] >>= shift;
    }
    // Entries past the short codes become the roots of the overflow trees.
    // A complete code always has a code word of at most tableBits bits (the
    // alphabets are too small to fill 2^16 with longer ones), so this is
    // never the whole table.
    const uint32_t tableSize = 1u << tableBits;
    for (uint32_t i = start[tableBits + 1] >> shift; i < tableSize; ++i) lookupTable[i] = 0;

    unsigned avail = symbolCount; // next free tree node
    for (unsigned ch = 0; ch < symbolCount; ++ch) {
        const unsigned len = bitLengths[ch];
        if (len == 0) continue;
        const uint32_t next = start[len] + weight[len];
        if (len <= tableBits) {
            for (uint32_t i = start[len]; i < next; ++i) lookupTable[i] = static_cast<uint16_t>(ch);
        } else {
            uint16_t* slot = &lookupTable[start[len] >> shift];
            uint32_t k = (start[len] << tableBits) & 0xFFFF;
            for (unsigned depth = len - tableBits; depth > 0; --depth) {
                if (*slot == 0) {
                    // Cannot happen with a complete code (each tree has fewer
                    // nodes than symbols), but the tables end here.
                    if (avail >= kTreeEntries) RefuseTable();
                    s.ZeroChild[avail] = s.OneChild[avail] = 0;
                    *slot = static_cast<uint16_t>(avail++);
                }
                slot = (k & 0x8000) ? &s.OneChild[*slot] : &s.ZeroChild[*slot];
                k = (k << 1) & 0xFFFF;
            }
            *slot = static_cast<uint16_t>(ch);
        }
        start[len] = next;
    }
}

void Lh5Expand(TSqueezerWorkspace& w, int32_t expandedSize) {
    if (expandedSize == 0) return; // nothing is allocated, read or written
    TLh5TablesGuard tables(w, false);
    Lh5Decoder decoder(w);
    decoder.Run(expandedSize);
}
