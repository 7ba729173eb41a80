// The -lh5- encoder: window and look-ahead, lazy choice between literal and
// match, the block buffer, and at each flush the three codes, the block head
// and the replay of the buffered items. The stream layout is drawn at the top
// of lh5_decode.cpp.
//
// Window (16641 bytes): entries below CurPos are history (8192 bytes reach),
// CurPos is the position being coded, and everything after it is look-ahead.
// Coding starts at 8448 with 8192 bytes read; when CurPos reaches 16384 the
// top 8448 bytes move down by 8192 and the next 8192 input bytes are read
// behind them. Positions past the end of the input read stale bytes (or
// spaces), but no match is allowed to reach them.
//
// Block buffer (16384 bytes): items in groups of up to eight behind a flag
// byte whose bit 7 belongs to the first item of the group:
//
//   [flags] item item ... (8 items)  [flags] item ...
//   literal: 1 byte (the byte)
//   match:   3 bytes (length - 3, offset high byte, offset low byte)
//
// The encoder's output depends on nothing but its input: every choice,
// tie-break and 16-bit wrap below is fixed.
#include <algorithm>
#include <cstring>

#include "squeezer/lh5/lh5.h"
#include "squeezer/lh5/lh5_huffman.h"
#include "squeezer/lh5/lh5_match_finder.h"
#include "squeezer/lh5/lh5_sink.h"
#include "squeezer/lh5/lh5_tables.h"
#include "squeezer/workspace.h"

using namespace lh5;

namespace {

// Number of significant bits of an offset: its slot.
inline unsigned OffsetSlot(unsigned p) { return p ? 32 - __builtin_clz(p) : 0; }

struct TLh5Loop;

class Lh5Encoder {
public:
    explicit Lh5Encoder(TSqueezerWorkspace& w) : w_(w), s_(w.Lh5) {}
    void Run();

private:
    // --- Bits ---
    // Bits wait in a 64-bit accumulator, the first at bit 63, and whole
    // bytes collect in a small staging buffer that goes to the engine in runs
    // (PutSinkBytes, which has exactly the effect of one PutSinkByte per
    // byte). FlushBlock hands everything staged over before it returns, so
    // between blocks, when the engine may read input and report progress, it
    // holds every complete byte, as with byte-at-a-time output; the partial
    // last byte rests in PendingByte/PendingBits.
    struct BitOut {
        uint64_t acc;  // pending bits, the first at bit 63; the rest 0
        unsigned used; // pending bits in acc
        uint8_t* out;  // next free byte of the staging buffer
    };
    static constexpr unsigned kStageSize = 2048;

    // Appends the top n bits of the 16-bit x (whose lower bits are 0); at
    // most 64 bits may be pending afterwards.
    [[gnu::always_inline]] static void Put(BitOut& b, unsigned n, unsigned x) {
        b.acc |= static_cast<uint64_t>(x) << (48 - b.used);
        b.used += n;
    }
    // Moves the whole bytes of acc to the staging buffer (one unaligned
    // 8-byte store; the bytes past the whole ones are overwritten later).
    [[gnu::always_inline]] static void Drain(BitOut& b) {
        const uint64_t x = __builtin_bswap64(b.acc);
        std::memcpy(b.out, &x, 8);
        b.out += b.used >> 3;
        b.acc <<= b.used & ~7u;
        b.used &= 7;
    }
    // Hands the staged bytes to the engine.
    [[gnu::noinline]] void Handover(BitOut& b) {
        lh5::PutSinkBytes(w_, stage_, static_cast<size_t>(b.out - stage_));
        b.out = stage_;
    }
    // Writes the top n bits of the 16-bit x (whose lower bits are 0).
    void EmitCode(unsigned n, unsigned x) {
        Put(bits_, n, x);
        Drain(bits_);
        if (bits_.out >= stage_ + kStageSize) Handover(bits_);
    }
    // Writes the low n bits of v (1 <= n <= 16).
    void EmitBits(unsigned n, unsigned v) { EmitCode(n, (v << (16 - n)) & 0xFFFF); }
    void EmitBitLenSymbol(unsigned t) { EmitCode(s_.AuxBitLen[t], s_.AuxCodes[t]); }
    // Takes up the partial byte left by the last block / leaves it there.
    void OpenBits() {
        bits_.used = 8u - s_.PendingBits;
        bits_.acc = static_cast<uint64_t>(s_.PendingByte) << 56;
        bits_.out = stage_;
    }
    void CloseBits() {
        Handover(bits_);
        s_.PendingByte = static_cast<uint8_t>(bits_.acc >> 56);
        s_.PendingBits = static_cast<uint8_t>(8 - bits_.used);
    }
    void ReplayItems(unsigned count);

    // --- Length lists ---
    unsigned CharListLength() const {
        unsigned n = kCharSymbols;
        while (n > 0 && s_.CharBitLen[n - 1] == 0) --n;
        return n;
    }
    void CountBitLengthFreqs();
    void WriteCharBitLengths();
    void WriteAuxBitLengths(unsigned symbolCount, unsigned countBits, int specialIndex);

    // --- Blocks ---
    [[gnu::noinline]] void FlushBlock();
    // Reads up to n input bytes into dst with exactly the calls, sums and
    // refills of one GetSourceByte per byte, and stops at the call that
    // reports the end of input (its byte is stored at dst[result]).
    unsigned ReadInput(uint8_t* dst, unsigned n);
    // Reads up to 8192 bytes behind the moved window; returns how many.
    [[gnu::noinline]] unsigned SlideWindow();

    // --- The coding loop ---
    template <bool quiet>
    void CodeItem(TLh5Loop& st);
    TLh5Loop RunQuiet(TLh5Loop st);

    TSqueezerWorkspace& w_;
    TLh5State& s_;
    BitOut bits_{};
    uint8_t stage_[kStageSize + 8]; // + the overrun of Drain's 8-byte store
};

void Lh5Encoder::CountBitLengthFreqs() {
    uint16_t* freq = s_.BitLenFreq;
    std::memset(freq, 0, sizeof(uint16_t) * kBitLenSymbols);
    const uint8_t* len = s_.CharBitLen;
    const unsigned n = CharListLength();
    unsigned i = 0;
    while (i < n) {
        const unsigned k = len[i++];
        if (k != 0) {
            ++freq[k + 2];
            continue;
        }
        unsigned run = 1;
        while (i < n && len[i] == 0) {
            ++i;
            ++run;
        }
        if (run <= 2) freq[0] = static_cast<uint16_t>(freq[0] + run);
        else if (run <= 18) ++freq[1];
        else if (run == 19) { ++freq[0]; ++freq[1]; }
        else ++freq[2];
    }
}

void Lh5Encoder::WriteCharBitLengths() {
    const uint8_t* len = s_.CharBitLen;
    const unsigned n = CharListLength();
    EmitBits(kCharCountBits, n);
    unsigned i = 0;
    while (i < n) {
        const unsigned k = len[i++];
        if (k != 0) {
            EmitBitLenSymbol(k + 2);
            continue;
        }
        unsigned run = 1;
        while (i < n && len[i] == 0) {
            ++i;
            ++run;
        }
        if (run <= 2) {
            for (unsigned j = 0; j < run; ++j) EmitBitLenSymbol(0);
        } else if (run <= 18) {
            EmitBitLenSymbol(1);
            EmitBits(4, run - 3);
        } else if (run == 19) {
            // One plain zero, then a run of 18 (a run of 20 and more needs 9 bits).
            EmitBitLenSymbol(0);
            EmitBitLenSymbol(1);
            EmitBits(4, 15);
        } else {
            EmitBitLenSymbol(2);
            EmitBits(kCharCountBits, run - 20);
        }
    }
}

void Lh5Encoder::WriteAuxBitLengths(unsigned symbolCount, unsigned countBits, int specialIndex) {
    const uint8_t* len = s_.AuxBitLen;
    unsigned n = symbolCount;
    while (n > 0 && len[n - 1] == 0) --n;
    EmitBits(countBits, n);
    unsigned i = 0;
    while (i < n) {
        const unsigned k = len[i++];
        if (k <= 6) EmitBits(3, k);
        else EmitBits(k - 3, 0xFFFE); // k - 4 one bits and a 0
        if (static_cast<int>(i) == specialIndex) {
            // Zero lengths at positions 3..5 go as one 2-bit count.
            while (i < 6 && len[i] == 0) ++i;
            EmitBits(2, i - 3);
        }
    }
}

// Codes the buffered items with the block's codes. The bit output lives in
// locals here: this loop writes most of the stream.
void Lh5Encoder::ReplayItems(unsigned count) {
    const uint8_t* charLen = s_.CharBitLen;
    const uint16_t* charCode = s_.CharCodes;
    const uint8_t* slotLen = s_.AuxBitLen;
    const uint16_t* slotCode = s_.AuxCodes;
    BitOut b = bits_;
    const uint8_t* item = s_.ItemBuf;
    unsigned flags = 0;
    for (unsigned i = 0; i < count; ++i) {
        if ((i & 7) == 0) flags = *item++;
        else flags <<= 1;
        if (flags & 0x80) {
            const unsigned c = *item + kFirstMatchSymbol;
            Put(b, charLen[c], charCode[c]);
            const unsigned p = static_cast<unsigned>(item[1]) << 8 | item[2];
            const unsigned slot = OffsetSlot(p);
            Put(b, slotLen[slot], slotCode[slot]);
            // The slot's extra bits: p without its top bit (slot - 1 bits).
            if (slot > 1) Put(b, slot - 1, (p << (17 - slot)) & 0xFFFF);
            item += 3;
        } else {
            const unsigned c = *item++;
            Put(b, charLen[c], charCode[c]);
        }
        Drain(b); // at most 7 + 16 + 16 + 12 bits were pending
        if (b.out >= stage_ + kStageSize) [[unlikely]] Handover(b);
    }
    bits_ = b;
}

void Lh5Encoder::FlushBlock() {
    OpenBits();
    unsigned root = BuildHuffmanTree(s_, kCharSymbols, s_.CharFreq, s_.CharBitLen, s_.CharCodes);
    const unsigned count = s_.CharFreq[root]; // the items of the block
    EmitBits(kCountFieldBits, count);
    if (root >= kCharSymbols) {
        CountBitLengthFreqs();
        root = BuildHuffmanTree(s_, kBitLenSymbols, s_.BitLenFreq, s_.AuxBitLen, s_.AuxCodes);
        if (root >= kBitLenSymbols) {
            WriteAuxBitLengths(kBitLenSymbols, kBitLenCountBits, kBitLenSpecial);
        } else {
            EmitBits(kBitLenCountBits, 0);
            EmitBits(kBitLenCountBits, root);
        }
        WriteCharBitLengths();
    } else {
        // A single character symbol: both lists degenerate, no code bits.
        EmitBits(kBitLenCountBits, 0);
        EmitBits(kBitLenCountBits, 0);
        EmitBits(kCharCountBits, 0);
        EmitBits(kCharCountBits, root);
    }
    root = BuildHuffmanTree(s_, kOffsetSlots, s_.OffsetFreq, s_.AuxBitLen, s_.AuxCodes);
    if (root >= kOffsetSlots) {
        WriteAuxBitLengths(kOffsetSlots, kOffsetCountBits, -1);
    } else {
        EmitBits(kOffsetCountBits, 0);
        EmitBits(kOffsetCountBits, root); // 0 as well when the block has no match
    }

    ReplayItems(count);
    CloseBits();
    std::memset(s_.CharFreq, 0, sizeof(uint16_t) * kCharSymbols);
    std::fill_n(s_.OffsetFreq, kOffsetSlots, uint16_t{0});
}

unsigned Lh5Encoder::ReadInput(uint8_t* dst, unsigned n) {
    unsigned i = 0;
    while (i < n) {
        if (w_.InCursor == w_.InEnd || w_.EndOfInput) [[unlikely]] {
            // A refill (or input left behind an abort): one call, as ever.
            dst[i] = GetSourceByte(w_);
            if (w_.EndOfInput) break;
            ++i;
            continue;
        }
        // Bytes found in the buffer: what the calls would do, in bulk.
        size_t k = static_cast<size_t>(w_.InEnd - w_.InCursor);
        if (k > n - i) k = n - i;
        const uint8_t* src = w_.InCursor;
        w_.InSum += lh5::ByteSum(src, k);
        if (w_.XorInput) [[unlikely]] {
            for (size_t j = 0; j < k; ++j) dst[i + j] = KeyXorByte(w_, src[j]);
        } else {
            std::memcpy(dst + i, src, k);
        }
        w_.InCursor += k;
        i += static_cast<unsigned>(k);
    }
    return i;
}

unsigned Lh5Encoder::SlideWindow() {
    uint8_t* win = s_.Window;
    std::memmove(win, win + kWindowSize, kMovedBytes);
    // The end leaves its 0 in place; later entries keep old bytes.
    return ReadInput(win + kMovedBytes, kWindowEntries - 1 - kMovedBytes);
}

// The coding loop's state, handed by value between Run and RunQuiet.
struct TLh5Loop {
    TLh5MatchFinder mf;
    int lookahead;     // input bytes at and after mf.CurPos
    unsigned itemPos;  // next free byte of the block buffer
    unsigned flagBit;  // bit of the current flag byte for the next item
    unsigned flagPos;  // block buffer index of the current flag byte
};

// One item: the lazy choice between a literal and the previous position's
// match, then the positions the item covers. `quiet` promises that no
// window slide and no block flush can fall due during the item, so their
// tests and calls are left out.
template <bool quiet>
[[gnu::always_inline]] inline void Lh5Encoder::CodeItem(TLh5Loop& st) {
    TLh5MatchFinder& mf = st.mf;
    uint8_t* const win = mf.Window;
    auto advance = [&]() __attribute__((always_inline)) {
        --st.lookahead;
        if (++mf.CurPos == kSlideAt && !quiet) {
            st.lookahead += static_cast<int>(SlideWindow());
            mf.CurPos = kWindowSize;
        }
        mf.RemoveOldestPosition();
        mf.InsertPosition();
    };
    auto queueItem = [&](unsigned c, unsigned p) __attribute__((always_inline)) {
        uint8_t* const itemBuf = s_.ItemBuf;
        st.flagBit >>= 1;
        if (st.flagBit == 0) {
            st.flagBit = 0x80;
            if (!quiet && st.itemPos >= kItemBufFlushAt) {
                FlushBlock();
                st.itemPos = 0;
            }
            st.flagPos = st.itemPos;
            itemBuf[st.itemPos++] = 0;
        }
        itemBuf[st.itemPos++] = static_cast<uint8_t>(c);
        ++s_.CharFreq[c];
        if (c >= kFirstMatchSymbol) {
            itemBuf[st.flagPos] = static_cast<uint8_t>(itemBuf[st.flagPos] | st.flagBit);
            itemBuf[st.itemPos++] = static_cast<uint8_t>(p >> 8);
            itemBuf[st.itemPos++] = static_cast<uint8_t>(p);
            ++s_.OffsetFreq[OffsetSlot(p)];
        }
    };

    const unsigned prevLen = mf.BestLen;
    const unsigned prevPos = mf.BestPos;
    advance();
    if (static_cast<int>(mf.BestLen) > st.lookahead) mf.BestLen = static_cast<unsigned>(st.lookahead);
    // Lazy choice: a match is taken only when the next position does not
    // offer a longer one.
    if (mf.BestLen > prevLen || prevLen < kMinMatch) {
        queueItem(win[mf.CurPos - 1], 0);
    } else {
        queueItem(prevLen + kMatchSymbolBias, (mf.CurPos - prevPos - 2) & kWindowMask);
        for (unsigned k = prevLen - 1; k > 0; --k) advance();
        if (static_cast<int>(mf.BestLen) > st.lookahead) mf.BestLen = static_cast<unsigned>(st.lookahead);
    }
}

// Codes items while an item can neither slide the window (it covers at most
// 256 positions) nor flush the block (a flush happens only when a group
// starts at kItemBufFlushAt or later). Out of line and free of calls, so the
// loop's state stays in registers: in Run it would live across the calls of
// the slide and the flush and be kept in memory.
[[gnu::noinline]] TLh5Loop Lh5Encoder::RunQuiet(TLh5Loop st) {
    while (st.lookahead > 0 && st.mf.CurPos + kMaxMatch < kSlideAt && st.itemPos < kItemBufFlushAt)
        CodeItem<true>(st);
    return st;
}

void Lh5Encoder::Run() {
    TLh5Loop st{TLh5MatchFinder(s_), 0, 0, 0, 0};
    TLh5MatchFinder& mf = st.mf;
    mf.InitDictionary();
    std::memset(s_.CharFreq, 0, sizeof(uint16_t) * kCharSymbols);
    std::fill_n(s_.OffsetFreq, kOffsetSlots, uint16_t{0});
    uint8_t* const win = s_.Window;
    s_.ItemBuf[0] = 0;
    mf.CurPos = kFirstPosition;

    // The first 8192 bytes; once the input ends the rest are spaces (the
    // calls go on, so the engine sees the same number of them either way).
    const unsigned got = ReadInput(win + kFirstPosition, kWindowSize);
    if (got < kWindowSize) {
        for (unsigned i = got + 1; i < kWindowSize; ++i) GetSourceByte(w_);
        std::memset(win + kFirstPosition + got, ' ', kWindowSize - got);
    }
    st.lookahead = static_cast<int>(got);
    if (st.lookahead == 0) { // an empty input gives no coded byte at all
        mf.Save(s_);
        return;
    }

    mf.BestPos = 0;
    mf.BestLen = 0;
    mf.InsertPosition();
    while (st.lookahead > 0) {
        st = RunQuiet(st);
        if (st.lookahead > 0) CodeItem<false>(st);
    }
    s_.ItemPos = static_cast<uint16_t>(st.itemPos);
    s_.FlagBit = static_cast<uint16_t>(st.flagBit);
    s_.FlagPos = static_cast<uint16_t>(st.flagPos);
    s_.Lookahead = static_cast<int16_t>(st.lookahead);
    mf.Save(s_);

    FlushBlock();
    OpenBits();
    EmitBits(7, 0); // completes a partly filled last byte with zero bits
    CloseBits();
}

} // namespace

void Lh5Compress(TSqueezerWorkspace& w) {
    TLh5TablesGuard tables(w, true);
    Lh5Encoder encoder(w);
    encoder.Run();
}
