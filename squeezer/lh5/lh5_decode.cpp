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

// Built for size (the installer stub), the byte-at-a-time top-up is one
// shared call rather than a copy in every careful read.
#ifdef SQZ_COMPACT_CODE
#define SQZ_LH5_TOPUP_INLINE [[gnu::noinline]]
#else
#define SQZ_LH5_TOPUP_INLINE [[gnu::always_inline]]
#endif

constexpr unsigned kRingSize = 2 * kWindowSize; // see the top of the file
constexpr unsigned kRingMask = kRingSize - 1;
constexpr unsigned kCopySlack = 8;              // bytes a chunked copy may overrun
// Decoded bytes not yet handed over are sent once they reach this many, which
// keeps them clear of what the next match may write (at most 256 + 8 bytes).
constexpr unsigned kSendAt = kWindowSize;
// Bits a fast step needs at hand: the longest character code, slot code and
// extra bits.
constexpr unsigned kFastStepBits = 2 * kMaxCodeLen + (kOffsetSlots - 2);
static_assert(kFastStepBits == 44);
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

// Direct-table entries of the character and offset codes carry the code
// length beside the symbol, so that one load gives both: bits 0-9 the symbol
// or tree node (below 1020), bits 10-14 the length (0 for a tree root, whose
// length comes from the leaf reached). The bit-length code, used only while
// a block head is read, keeps plain entries.
constexpr unsigned kEntryValueMask = 0x3FF;
constexpr unsigned kEntryLenShift = 10;
static_assert(kTreeEntries <= kEntryValueMask + 1 && (kMaxCodeLen << kEntryLenShift) <= 0xFFFF);


class Lh5Decoder {
public:
    explicit Lh5Decoder(TSqueezerWorkspace& w)
        : w_(w), s_(w.Lh5), win_(w.Lh5.Window), sumFrom_(w.InCursor) {
        uint64_t key = 0;
        if (w.XorInput)
            for (int i = 0; i < 8; ++i) key |= uint64_t{w.KeyBytes[i & 3]} << (8 * i);
        key64_ = key;
    }

    void Run(int32_t expandedSize);

private:
    // The hot loop's registers. It keeps them in a local copy and hands them
    // to the out-of-line paths by value, so that its own copy never has its
    // address taken and can stay in registers.
    struct Regs {
        uint64_t buf;        // next bits of the stream, the first in bit 63
        unsigned avail;      // valid bits in buf (the bits after them are 0 or
                             // already those of the next bytes)
        const uint8_t* cur;  // the engine's input cursor and end, held locally
        const uint8_t* end;
        unsigned phase;      // index of the key byte for the byte at cur
        uint64_t produced;   // bytes decoded; the ring position is this modulo the ring size
        uint64_t sent;       // bytes handed to the engine
    };

    // Two ways to take bytes. While at least 16 bytes are left in the
    // engine's buffer, the loop loads eight at a time ahead of need: that is
    // invisible to the engine, which only sees the cursor (put back to the
    // byte-at-a-time position at the end) and the refills, and no refill can
    // fall due with 16 bytes left. Near the end of the buffer it takes one
    // byte whenever fewer than 16 bits are held, exactly as the stream's
    // 16-bit window does, so the refill comes at the same bit of the stream.
    template <bool scrambled>
    [[gnu::always_inline]] void RefillFast(Regs& g) {
        uint64_t x;
        std::memcpy(&x, g.cur, 8);
        if constexpr (scrambled)
            x ^= g.phase ? (key64_ >> (8 * g.phase)) | (key64_ << (64 - 8 * g.phase)) : key64_;
        g.buf |= __builtin_bswap64(x) >> g.avail;
        const unsigned n = (63 - g.avail) >> 3; // whole bytes that fit
        g.cur += n;
        if constexpr (scrambled) g.phase = (g.phase + n) & 3;
        g.avail |= 56; // avail + 8n, as avail < 64
    }
    // (The byte-at-a-time path keeps the key phase whether or not the input
    // is scrambled: it is not hot, and the end of the run needs the phase.)
    SQZ_LH5_TOPUP_INLINE void TopUp(Regs& g) {
        while (g.avail < 16) {
            if (g.cur == g.end) [[unlikely]] {
                g = FetchSlow(g);
                continue;
            }
            const uint64_t b = *g.cur++ ^ static_cast<uint8_t>(key64_ >> (8 * g.phase));
            g.phase = (g.phase + 1) & 3;
            g.buf |= b << (56 - g.avail);
            g.avail += 8;
        }
    }
    // Drops n bits (n <= 16); the careful form then tops up to 16 bits.
    template <bool careful>
    [[gnu::always_inline]] void ShiftInBits(Regs& g, unsigned n) {
        g.buf <<= n;
        g.avail -= n;
        if constexpr (careful) TopUp(g);
    }
    // Returns the next n bits (n <= 16; 0 bits give 0) and drops them.
    template <bool careful>
    [[gnu::always_inline]] uint32_t TakeBits(Regs& g, unsigned n) {
        const uint32_t v = n ? static_cast<uint32_t>(g.buf >> (64 - n)) : 0;
        ShiftInBits<careful>(g, n);
        return v;
    }
    // The next 16 bits, as the stream's own bit window holds them.
    static uint32_t Window16(const Regs& g) { return static_cast<uint32_t>(g.buf >> 48); }

    // Decodes one character symbol (and the offset of a match) into the ring;
    // true for a literal. The fast form needs 44 bits at hand (kFastStepBits):
    // 16 + 16 + 12 for the longest symbol, slot and extra bits.
    template <bool careful>
    [[gnu::always_inline]] bool Step(Regs& g, const uint16_t* charLookup,
                                     const uint16_t* offsetLookup);
    // The careful step, near the end of the engine's buffer: out of line when
    // built for size, where its copy would cost more than the call.
#ifdef SQZ_COMPACT_CODE
    [[gnu::noinline]]
#else
    [[gnu::always_inline]]
#endif
    void StepCarefully(Regs& g, const uint16_t* charLookup, const uint16_t* offsetLookup) {
        Step<true>(g, charLookup, offsetLookup);
    }
    template <bool scrambled>
    void Loop(Regs& g, int64_t expandedSize);
    // One fast step, then more while the block, the limit and the input
    // buffer allow. Out of line and free of calls, so that the loop's state
    // stays in registers: in Loop it would live across the calls of the
    // block-head and hand-over paths and be kept in memory.
    struct FastRun {
        Regs g;
        uint16_t symbolsLeft;
    };
    template <bool scrambled>
    [[gnu::noinline]] FastRun FastSteps(Regs g, uint64_t limit, uint16_t symbolsLeft,
                                        const uint16_t* charLookup, const uint16_t* offsetLookup) {
        RefillFast<scrambled>(g);
        Step<false>(g, charLookup, offsetLookup);
        while (symbolsLeft != 0 && g.produced < limit && g.end - g.cur >= 16) {
            --symbolsLeft;
            RefillFast<scrambled>(g);
#ifdef SQZ_COMPACT_CODE
            Step<false>(g, charLookup, offsetLookup); // (the pairing below costs the stub 1 KB)
#else
            if (Step<false>(g, charLookup, offsetLookup) && g.avail >= kFastStepBits &&
                symbolsLeft != 0 && g.produced < limit) {
                // A literal mostly leaves enough bits for the next step
                // without a refill (a short code takes at most 12 of 56).
                --symbolsLeft;
                Step<false>(g, charLookup, offsetLookup);
            }
#endif
        }
        return {g, symbolsLeft};
    }

    [[gnu::noinline]] Regs FetchSlow(Regs g);
    [[gnu::noinline]] Regs SendPending(Regs g);
    [[gnu::noinline]] Regs ReadBlockHead(Regs g);
    void ReadAuxBitLengths(Regs& g, unsigned symbolCount, unsigned countBits, int specialIndex,
                           bool packLengths);
    void ReadCharBitLengths(Regs& g);

    TSqueezerWorkspace& w_;
    TLh5State& s_;
    uint8_t* const win_;
    uint64_t key64_;          // the key bytes twice over, or 0 for unscrambled input
    const uint8_t* sumFrom_;  // first byte of the engine's buffer not yet added to InSum
    bool ended_ = false;      // the engine reported the end of the input: zero bits from now on
};

// The input buffer is used up and the stream needs another byte: hand over
// the decoded bytes, then let the engine refill. Once it reports the end (or
// an abort), the stream goes on as zero bits and the engine is not asked
// again.
Lh5Decoder::Regs Lh5Decoder::FetchSlow(Regs g) {
    uint64_t b = 0;
    if (!ended_) {
        g = SendPending(g);
        w_.InSum += ByteSum(sumFrom_, static_cast<size_t>(g.end - sumFrom_));
        w_.InCursor = g.end;
        if (key64_ != 0) w_.KeyIndex = static_cast<int16_t>(g.phase);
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
            g.phase = static_cast<unsigned>(w_.KeyIndex);
        }
        sumFrom_ = g.cur; // the engine summed the byte it delivered
    }
    g.buf |= b << (56 - g.avail);
    g.avail += 8;
    return g;
}

Lh5Decoder::Regs Lh5Decoder::SendPending(Regs g) {
    const uint32_t unsent = static_cast<uint32_t>(g.produced - g.sent);
    if (unsent == 0) return g;
    const uint32_t start = static_cast<uint32_t>(g.sent) & kRingMask;
    if (start + unsent <= kRingSize) {
        PutSinkBytes(w_, win_ + start, unsent);
    } else {
        const uint32_t first = kRingSize - start;
        PutSinkBytes(w_, win_ + start, first);
        PutSinkBytes(w_, win_, unsent - first);
    }
    g.sent = g.produced;
    return g;
}

void Lh5Decoder::ReadAuxBitLengths(Regs& g, unsigned symbolCount, unsigned countBits,
                                   int specialIndex, bool packLengths) {
    const unsigned n = TakeBits<true>(g, countBits);
    if (n == 0) {
        // Degenerate code: one symbol, empty code words.
        const unsigned v = TakeBits<true>(g, countBits);
        if (v >= symbolCount) RefuseTable();
        std::memset(s_.AuxBitLen, 0, symbolCount);
        for (unsigned k = 0; k < (1u << kAuxTableBits); ++k) s_.AuxLookup[k] = static_cast<uint16_t>(v);
        return;
    }
    if (n > symbolCount) RefuseTable();
    unsigned i = 0;
    while (i < n) {
        // 3 bits give 0..6; 7 is followed by a run of 1 bits ended by a 0.
        const uint32_t window = Window16(g);
        unsigned c = window >> 13;
        if (c == 7) {
            for (uint32_t mask = 1u << 12; mask != 0 && (window & mask); mask >>= 1) ++c;
            // Longer than the longest code word (also a run of 1 bits that
            // fills the window): no stream of a usable code says this.
            if (c > kMaxCodeLen) RefuseTable();
        }
        ShiftInBits<true>(g, c < 7 ? 3 : c - 3);
        s_.AuxBitLen[i++] = static_cast<uint8_t>(c);
        if (static_cast<int>(i) == specialIndex) {
            unsigned z = TakeBits<true>(g, 2);
            while (z-- > 0) s_.AuxBitLen[i++] = 0;
        }
    }
    while (i < symbolCount) s_.AuxBitLen[i++] = 0;
    BuildDecodeTable(s_, symbolCount, s_.AuxBitLen, kAuxTableBits, s_.AuxLookup, packLengths);
}

void Lh5Decoder::ReadCharBitLengths(Regs& g) {
    const unsigned n = TakeBits<true>(g, kCharCountBits);
    if (n == 0) {
        const unsigned v = TakeBits<true>(g, kCharCountBits);
        if (v >= kCharSymbols) RefuseTable();
        std::memset(s_.CharBitLen, 0, kCharSymbols);
        for (unsigned k = 0; k < (1u << kCharTableBits); ++k) s_.CharLookup[k] = static_cast<uint16_t>(v);
        return;
    }
    if (n > kCharSymbols) RefuseTable();
    unsigned i = 0;
    while (i < n) {
        const uint32_t window = Window16(g);
        unsigned c = s_.AuxLookup[window >> (16 - kAuxTableBits)];
        if (c >= kBitLenSymbols)
            c = WalkTree(s_.ZeroChild, s_.OneChild, c, window << (16 + kAuxTableBits), kBitLenSymbols);
        ShiftInBits<true>(g, s_.AuxBitLen[c]);
        if (c <= 2) {
            const unsigned run = c == 0   ? 1
                                 : c == 1 ? TakeBits<true>(g, 4) + 3
                                          : TakeBits<true>(g, kCharCountBits) + 20;
            if (i + run > kCharSymbols) RefuseTable(); // the run would pass symbol 509
            std::memset(s_.CharBitLen + i, 0, run);
            i += run;
        } else {
            s_.CharBitLen[i++] = static_cast<uint8_t>(c - 2);
        }
    }
    if (i < kCharSymbols) std::memset(s_.CharBitLen + i, 0, kCharSymbols - i);
    BuildDecodeTable(s_, kCharSymbols, s_.CharBitLen, kCharTableBits, s_.CharLookup, true);
}

Lh5Decoder::Regs Lh5Decoder::ReadBlockHead(Regs g) {
    TopUp(g);
    s_.SymbolsLeft = static_cast<uint16_t>(TakeBits<true>(g, kCountFieldBits));
    ReadAuxBitLengths(g, kBitLenSymbols, kBitLenCountBits, kBitLenSpecial, false);
    ReadCharBitLengths(g);
    // (A degenerate code's entries are plain symbols of length 0: packed too.)
    ReadAuxBitLengths(g, kOffsetSlots, kOffsetCountBits, -1, true);
    return g;
}

template <bool careful>
inline bool Lh5Decoder::Step(Regs& g, const uint16_t* charLookup, const uint16_t* offsetLookup) {
    uint8_t* const win = win_;
    const uint32_t r = static_cast<uint32_t>(g.produced) & kRingMask;

    unsigned e = charLookup[g.buf >> (64 - kCharTableBits)];
    unsigned c = e & kEntryValueMask;
    unsigned len = e >> kEntryLenShift;
    if (c >= kCharSymbols) [[unlikely]] {
        c = WalkTree(s_.ZeroChild, s_.OneChild, c, static_cast<uint32_t>(g.buf >> 32) << kCharTableBits,
                     kCharSymbols);
        len = s_.CharBitLen[c];
    }
    ShiftInBits<careful>(g, len);

    if (c < kFirstMatchSymbol) {
        win[r] = static_cast<uint8_t>(c);
        ++g.produced;
        return true;
    }

    const unsigned matchLen = c - kMatchSymbolBias;
    e = offsetLookup[g.buf >> (64 - kAuxTableBits)];
    unsigned slot = e & kEntryValueMask;
    len = e >> kEntryLenShift;
    if (slot >= kOffsetSlots) [[unlikely]] {
        slot = WalkTree(s_.ZeroChild, s_.OneChild, slot, static_cast<uint32_t>(g.buf >> 32) << kAuxTableBits,
                        kOffsetSlots);
        len = s_.AuxBitLen[slot];
    }
    ShiftInBits<careful>(g, len);
    unsigned offset = 0;
    if (slot != 0) offset = (1u << (slot - 1)) + TakeBits<careful>(g, slot - 1);

    const uint32_t src = (r - offset - 1) & kRingMask;
    g.produced += matchLen;
    if (src + matchLen <= kRingSize && r + matchLen <= kRingSize) [[likely]] {
        uint8_t* d = win + r;
        const uint8_t* sp = win + src;
        if (offset + 1 >= kCopySlack || src > r) {
            // Far enough apart that each 8-byte piece reads only bytes
            // already final; the overrun lands in bytes no one reads.
            for (unsigned k = 0; k < matchLen; k += 8) {
                uint64_t x;
                std::memcpy(&x, sp + k, 8);
                std::memcpy(d + k, &x, 8);
            }
        } else if (offset == 0) {
            // A run of the previous byte, eight at a time (the same overrun).
            const uint64_t x = *sp * 0x0101010101010101ull;
            for (unsigned k = 0; k < matchLen; k += 8) std::memcpy(d + k, &x, 8);
        } else {
            for (unsigned k = 0; k < matchLen; ++k) d[k] = sp[k];
        }
    } else {
        uint32_t sp = src, dp = r;
        for (unsigned k = 0; k < matchLen; ++k) {
            win[dp] = win[sp];
            dp = (dp + 1) & kRingMask;
            sp = (sp + 1) & kRingMask;
        }
    }
    return false;
}

template <bool scrambled>
void Lh5Decoder::Loop(Regs& g, int64_t expandedSize) {
    const uint16_t* const charLookup = s_.CharLookup;
    const uint16_t* const offsetLookup = s_.AuxLookup;
    uint16_t symbolsLeft = 0;
    while (static_cast<int64_t>(g.produced) < expandedSize) {
        if (g.produced - g.sent >= kSendAt) [[unlikely]]
            g = SendPending(g);
        if (symbolsLeft == 0) [[unlikely]] {
            g = SendPending(g);
            g = ReadBlockHead(g);
            symbolsLeft = s_.SymbolsLeft;
        }
        --symbolsLeft; // 16 bits: a head count of 0 gives 65536 symbols
        if (g.end - g.cur >= 16) [[likely]] {
            // Fast steps while the block, the expanded size, the unsent
            // bytes and the input buffer all allow one more. The refill is
            // unconditional: with 56 bits or more at hand it adds none, and
            // a test of the bits held would be a branch that fails at random.
            const uint64_t sendLimit = g.sent + kSendAt;
            const uint64_t limit = static_cast<uint64_t>(expandedSize) < sendLimit
                                       ? static_cast<uint64_t>(expandedSize)
                                       : sendLimit;
            const FastRun run = FastSteps<scrambled>(g, limit, symbolsLeft, charLookup, offsetLookup);
            g = run.g;
            symbolsLeft = run.symbolsLeft;
        } else {
            TopUp(g); // a fast step may have left fewer than 16 bits
            StepCarefully(g, charLookup, offsetLookup);
        }
    }
    s_.SymbolsLeft = symbolsLeft;
}

void Lh5Decoder::Run(int32_t expandedSize) {
    Regs g{0, 0, w_.InCursor, w_.InEnd, static_cast<unsigned>(w_.KeyIndex), 0, 0};
    TopUp(g); // the first two bytes
    std::memset(win_, ' ', kRingSize + kCopySlack);

    // The count is 64 bits wide: a last match may carry it past 2^31 - 1.
#ifdef SQZ_COMPACT_CODE
    // Built for size (the installer stub): one loop serves both, since a key
    // of 0 leaves the bytes as they are.
    Loop<true>(g, expandedSize);
#else
    if (key64_ != 0) Loop<true>(g, expandedSize);
    else Loop<false>(g, expandedSize);
#endif
    g = SendPending(g);

    // Put the bit input back where a byte-at-a-time reader would be: 16 to
    // 23 bits held, the rest of the bytes loaded ahead returned to the engine.
    if (!ended_) {
        TopUp(g); // after a fast step fewer than 16 may be held; the bytes are there
        const unsigned ahead = (g.avail - 16) / 8;
        g.cur -= ahead;
        g.avail -= 8 * ahead;
        w_.InSum += ByteSum(sumFrom_, static_cast<size_t>(g.cur - sumFrom_));
        w_.InCursor = g.cur;
        if (key64_ != 0) w_.KeyIndex = static_cast<int16_t>((g.phase - ahead) & 3);
    }
    s_.BitWindow = static_cast<uint16_t>(g.buf >> 48);
    s_.PendingBits = static_cast<uint8_t>(g.avail - 16);
    s_.PendingByte = static_cast<uint8_t>((g.buf >> 40) & (0xFF00u >> (g.avail - 16)));
}

} // namespace

void BuildDecodeTable(TLh5State& s, unsigned symbolCount, const uint8_t* bitLengths,
                      unsigned tableBits, uint16_t* lookupTable, bool packLengths) {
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
            const auto entry = static_cast<uint16_t>(packLengths ? ch | len << kEntryLenShift : ch);
            for (uint32_t i = start[len]; i < next; ++i) lookupTable[i] = entry;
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
