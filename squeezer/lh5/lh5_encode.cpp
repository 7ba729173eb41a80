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
#include "squeezer/lh5/lh5_tables.h"
#include "squeezer/workspace.h"

using namespace lh5;

namespace {

// Number of significant bits of an offset: its slot.
inline unsigned OffsetSlot(unsigned p) { return p ? 32 - __builtin_clz(p) : 0; }

class Lh5Encoder {
public:
    explicit Lh5Encoder(TSqueezerWorkspace& w) : w_(w), s_(w.Lh5) {}
    void Run();

private:
    // --- Bits ---
    // Writes the top n bits of the 16-bit x (whose lower bits are 0). A byte
    // goes to the engine the moment it is full.
    void EmitCode(unsigned n, unsigned x) {
        unsigned pending = s_.PendingByte;
        unsigned free = s_.PendingBits; // free bit positions left, 8 when empty
        while (n >= free) {
            n -= free;
            pending += x >> (16 - free);
            x = (x << free) & 0xFFFF;
            PutSinkByte(w_, static_cast<uint8_t>(pending));
            pending = 0;
            free = 8;
        }
        pending += x >> (16 - free);
        s_.PendingByte = static_cast<uint8_t>(pending);
        s_.PendingBits = static_cast<uint8_t>(free - n);
    }
    // Writes the low n bits of v (1 <= n <= 16).
    void EmitBits(unsigned n, unsigned v) { EmitCode(n, (v << (16 - n)) & 0xFFFF); }
    void EmitCharSymbol(unsigned c) { EmitCode(s_.CharBitLen[c], s_.CharCodes[c]); }
    void EmitMatchOffset(unsigned p) {
        const unsigned slot = OffsetSlot(p);
        EmitCode(s_.AuxBitLen[slot], s_.AuxCodes[slot]);
        if (slot > 1) EmitBits(slot - 1, p);
    }
    void EmitBitLenSymbol(unsigned t) { EmitCode(s_.AuxBitLen[t], s_.AuxCodes[t]); }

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
    // Reads up to 8192 bytes behind the moved window; returns how many.
    [[gnu::noinline]] unsigned SlideWindow();

    TSqueezerWorkspace& w_;
    TLh5State& s_;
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

void Lh5Encoder::FlushBlock() {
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

    const uint8_t* item = s_.ItemBuf;
    unsigned flags = 0;
    for (unsigned i = 0; i < count; ++i) {
        if ((i & 7) == 0) flags = *item++;
        else flags <<= 1;
        if (flags & 0x80) {
            EmitCharSymbol(*item + kFirstMatchSymbol);
            EmitMatchOffset(static_cast<unsigned>(item[1]) << 8 | item[2]);
            item += 3;
        } else {
            EmitCharSymbol(*item++);
        }
    }
    std::memset(s_.CharFreq, 0, sizeof(uint16_t) * kCharSymbols);
    std::fill_n(s_.OffsetFreq, kOffsetSlots, uint16_t{0});
}

unsigned Lh5Encoder::SlideWindow() {
    uint8_t* win = s_.Window;
    std::memmove(win, win + kWindowSize, kMovedBytes);
    unsigned i = kMovedBytes;
    for (; i < kWindowEntries - 1; ++i) {
        win[i] = GetSourceByte(w_);
        if (w_.EndOfInput) break; // the 0 stays; later entries keep old bytes
    }
    return i - kMovedBytes;
}

void Lh5Encoder::Run() {
    TLh5MatchFinder mf(s_);
    mf.InitDictionary();
    std::memset(s_.CharFreq, 0, sizeof(uint16_t) * kCharSymbols);
    std::fill_n(s_.OffsetFreq, kOffsetSlots, uint16_t{0});
    uint8_t* const win = s_.Window;
    uint8_t* const itemBuf = s_.ItemBuf;
    uint16_t* const charFreq = s_.CharFreq;
    uint16_t* const offsetFreq = s_.OffsetFreq;
    itemBuf[0] = 0;
    unsigned itemPos = 0, flagBit = 0, flagPos = 0;
    mf.CurPos = kFirstPosition;
    int lookahead = 0;

    // The first 8192 bytes; once the input ends the rest are spaces (the
    // calls go on, so the engine sees the same number of them either way).
    bool ended = false;
    for (unsigned i = 0; i < kWindowSize; ++i) {
        const uint8_t b = GetSourceByte(w_);
        ended = ended || w_.EndOfInput;
        if (ended) {
            win[kFirstPosition + i] = ' ';
        } else {
            win[kFirstPosition + i] = b;
            ++lookahead;
        }
    }
    if (lookahead == 0) { // an empty input gives no coded byte at all
        mf.Save(s_);
        return;
    }

    auto advance = [&]() __attribute__((always_inline)) {
        --lookahead;
        if (++mf.CurPos == kSlideAt) {
            lookahead += static_cast<int>(SlideWindow());
            mf.CurPos = kWindowSize;
        }
        mf.RemoveOldestPosition();
        mf.InsertPosition();
    };
    auto queueItem = [&](unsigned c, unsigned p) __attribute__((always_inline)) {
        flagBit >>= 1;
        if (flagBit == 0) {
            flagBit = 0x80;
            if (itemPos >= kItemBufFlushAt) {
                FlushBlock();
                itemPos = 0;
            }
            flagPos = itemPos;
            itemBuf[itemPos++] = 0;
        }
        itemBuf[itemPos++] = static_cast<uint8_t>(c);
        ++charFreq[c];
        if (c >= kFirstMatchSymbol) {
            itemBuf[flagPos] = static_cast<uint8_t>(itemBuf[flagPos] | flagBit);
            itemBuf[itemPos++] = static_cast<uint8_t>(p >> 8);
            itemBuf[itemPos++] = static_cast<uint8_t>(p);
            ++offsetFreq[OffsetSlot(p)];
        }
    };

    mf.BestPos = 0;
    mf.BestLen = 0;
    mf.InsertPosition();
    while (lookahead > 0) {
        const unsigned prevLen = mf.BestLen;
        const unsigned prevPos = mf.BestPos;
        advance();
        if (static_cast<int>(mf.BestLen) > lookahead) mf.BestLen = static_cast<unsigned>(lookahead);
        // Lazy choice: a match is taken only when the next position does not
        // offer a longer one.
        if (mf.BestLen > prevLen || prevLen < kMinMatch) {
            queueItem(win[mf.CurPos - 1], 0);
        } else {
            queueItem(prevLen + kMatchSymbolBias, (mf.CurPos - prevPos - 2) & kWindowMask);
            for (unsigned k = prevLen - 1; k > 0; --k) advance();
            if (static_cast<int>(mf.BestLen) > lookahead) mf.BestLen = static_cast<unsigned>(lookahead);
        }
    }
    s_.ItemPos = static_cast<uint16_t>(itemPos);
    s_.FlagBit = static_cast<uint16_t>(flagBit);
    s_.FlagPos = static_cast<uint16_t>(flagPos);
    s_.Lookahead = static_cast<int16_t>(lookahead);
    mf.Save(s_);

    FlushBlock();
    EmitBits(7, 0); // completes a partly filled last byte with zero bits
}

} // namespace

void Lh5Compress(TSqueezerWorkspace& w) {
    TLh5TablesGuard tables(w, true);
    Lh5Encoder encoder(w);
    encoder.Run();
}
