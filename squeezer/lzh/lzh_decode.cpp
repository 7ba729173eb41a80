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
#include <algorithm>
#include <bit>
#include <cstring>

#include "squeezer/lzh/lzh.h"
#include "squeezer/lzh/lzh_constants.h"
#include "squeezer/lzh/lzh_model.h"
#include "squeezer/lzh/lzh_offset_tables.h"
#include "squeezer/lzh/lzh_tables.h"
#include "squeezer/workspace.h"

namespace {
using namespace lzh;

// The output, in locals while a block decodes. Where a whole item (up to 60
// bytes) fits in the engine's output buffer and under its limit and no key
// applies, the bytes go straight into the buffer, and the engine's cursor,
// sum, count and limit are brought up to date at once (Settle) before
// anything else touches the engine: exactly what as many PutSinkByte calls
// would have done, since none of them would flush, raise or scramble.
// Elsewhere (the last bytes before each flush) the bytes go through
// PutSinkByte.
struct TDirectOutput {
    uint8_t* Cur;
    uint8_t* Last; // an item fits while Cur <= Last; null when none does
    uint32_t Sum;

    void Start(TSqueezerWorkspace& w) {
        Cur = w.OutCursor;
        Sum = 0;
        const int64_t room = std::min<int64_t>(w.OutEnd - w.OutCursor, w.OutLimit);
        Last = !w.XorOutput && room >= kMaxMatch ? Cur + (room - kMaxMatch) : nullptr;
    }
    bool Fits() const { return Cur <= Last; }
    void Settle(TSqueezerWorkspace& w) {
        const auto n = static_cast<int32_t>(Cur - w.OutCursor);
        w.OutCursor = Cur;
        w.OutSum += Sum;
        w.OutCount += n;
        w.OutLimit -= n;
        Sum = 0;
    }
};

// The bit input, in locals while a block decodes: the next Avail bits of the
// stream stand at the top of Buf (the next in bit 63).
//
// Bytes are taken by the rule of a reader that holds 16 bits: before each
// read (one bit of a code, the offset's first byte, the offset's remaining
// bits) one byte is taken when 8 bits or fewer are held, and past the end of
// the coded data (EndOfInput) the byte is 0, so the decoder reads zero bits
// for as long as it keeps asking. That rule decides when the engine refills
// its buffer, reports progress and reads the source, and the decoder keeps
// it exactly.
//
// On top of it, at the start of each item, eight bytes are loaded at once
// while at least eight are left in the engine's buffer, so Avail rises to
// 56-63 and the item's reads find their bits without the rule taking any
// (a code is at most about 22 bits long, an offset 14). The bytes loaded
// ahead come from the buffer the engine has already filled; the bits below
// the held ones are then those of the following bytes, which the rule adds
// again unchanged. Nothing past the buffer is loaded ahead: once fewer than
// eight bytes are left, the held bits drain, the rule takes the last bytes
// and asks for the refill at the very read at which a 16-bit reader would.
//
// Cur and End are the engine's cursor and the end of its buffer, held
// locally; the engine's own cursor is set when a refill is asked for and at
// the end. Keyed input, and everything after the engine has reported the end
// of the input, goes a byte at a time through GetSourceByte instead: Cur and
// End are then null.
//
// The hot loop keeps this state and the output in registers, so the rare
// paths that take bytes one by one are out of line and take and return the
// state by value; the caller settles the output before calling them, as they
// may make the engine refill (and report progress).
struct TBitInput {
    uint64_t Buf;
    unsigned Avail;
    const uint8_t* Cur;
    const uint8_t* End;
};

uint32_t SumOf(const uint8_t* p, const uint8_t* end) {
    uint32_t sum = 0;
    for (; p != end; ++p) sum += *p;
    return sum;
}

// Takes one byte by the rule. A buffer's bytes are added to the engine's
// input sum when the engine hands it over (LzhExpand takes back those of the
// bytes it leaves).
TBitInput TakeByte(TSqueezerWorkspace& w, TBitInput g) {
    uint64_t b;
    if (g.Cur != g.End) {
        b = *g.Cur++;
    } else {
        if (g.Cur) w.InCursor = g.Cur;
        const uint8_t got = GetSourceByte(w); // summed, and unscrambled, by the engine
        b = w.EndOfInput ? 0 : got;
        if (w.EndOfInput || w.XorInput) {
            g.Cur = g.End = nullptr;
        } else {
            g.Cur = w.InCursor;
            g.End = w.InEnd;
            w.InSum += SumOf(g.Cur, g.End);
        }
    }
    g.Buf |= b << (56 - g.Avail);
    g.Avail += 8;
    return g;
}

// The bulk load at an item's start (see TBitInput).
[[gnu::always_inline]] inline void LoadAhead(TBitInput& g) {
    if (g.End - g.Cur >= 8) {
        uint64_t x;
        std::memcpy(&x, g.Cur, 8);
        if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
        g.Buf |= x >> g.Avail;
        const unsigned n = (63 - g.Avail) >> 3;
        g.Cur += n;
        g.Avail += 8 * n;
    }
}

// A code being walked from the root down: the entry to follow from (the
// first child of the last node reached, or a leaf mark once a leaf is
// reached) and the number of nodes reached below the root.
struct TWalk {
    TBitInput In;
    unsigned Next;
    unsigned Depth;
};

// One step down: bit b selects the entry Next + b. The path notes the node.
[[gnu::always_inline]] inline void Step(TWalk& s, const int16_t* child, TLzhPath& path) {
    const auto bit = static_cast<unsigned>(s.In.Buf >> 63);
    path.Nodes[s.Depth & TLzhPath::kPathMask] = static_cast<uint16_t>(s.Next + bit);
    ++s.Depth;
    s.Next = static_cast<unsigned>(child[s.Next + bit]);
    s.In.Buf <<= 1;
}

// Walks on to the leaf with the rule before every bit, so codes of any
// length are accepted.
[[gnu::noinline]] TWalk WalkOn(TSqueezerWorkspace& w, TWalk s, const int16_t* child,
                               TLzhPath& path) {
    while (s.Next < kLeafMark) {
        if (s.In.Avail <= 8) s.In = TakeByte(w, s.In);
        Step(s, child, path);
        --s.In.Avail;
    }
    return s;
}

// Decodes a symbol, leaving its path for the update. While more than 8 bits
// are held, the rule takes nothing, so the walk runs without asking until
// only 8 are left; a longer code (or one begun with fewer bits at hand) goes
// on out of line. (The walk keeps its state in scalars: a structure handed
// between the two would pass through memory on every symbol.)
[[gnu::always_inline]] inline unsigned DecodeSymbol(TSqueezerWorkspace& w, TBitInput& g,
                                                    TDirectOutput& out, const int16_t* child,
                                                    TLzhPath& path) {
    unsigned next = static_cast<unsigned>(child[kRoot]);
    unsigned depth = 0;
    if (g.Avail > 8) {
        const unsigned steps = g.Avail - 8;
        uint64_t buf = g.Buf;
        do {
            const auto bit = static_cast<unsigned>(buf >> 63);
            path.Nodes[depth & TLzhPath::kPathMask] = static_cast<uint16_t>(next + bit);
            ++depth;
            next = static_cast<unsigned>(child[next + bit]);
            buf <<= 1;
        } while (next < kLeafMark && depth < steps);
        g.Buf = buf;
        g.Avail -= depth;
    }
    if (next < kLeafMark) [[unlikely]] {
        out.Settle(w);
        const TWalk s = WalkOn(w, TWalk{g, next, depth}, child, path);
        g = s.In;
        next = s.Next;
        depth = s.Depth;
    }
    path.Depth = depth;
    return next - kLeafMark;
}

#ifndef SQZ_COMPACT_CODE
// The counting walk (see DecodeAndCount below): down from `next`, taking
// bits from the top of `buf`, until a leaf or `steps` steps; every node
// passed is counted and noted in `nodes`. Tied is the depth of the deepest
// node that had the count of the node after it before its own went up, or
// -1 when none had (kept with a conditional move: ties are a coin toss).
struct TCountingWalk {
    unsigned Next;  // the leaf mark reached, or the entry to go on from
    unsigned Depth; // nodes passed
    uint64_t Buf;   // the bits left
    int Tied;
};

template <class Freq, class Child>
[[gnu::always_inline]] inline TCountingWalk CountingWalk(const Freq& freq, const Child& child,
                                                         unsigned next, uint64_t buf,
                                                         unsigned steps, uint16_t* nodes) {
    unsigned depth = 0;
    int tied = -1;
    do {
        const auto bit = static_cast<unsigned>(buf >> 63);
        const unsigned n = next + bit;
        nodes[depth] = static_cast<uint16_t>(n);
        const unsigned f = freq[n];
        tied = f == freq[n + 1] ? static_cast<int>(depth) : tied;
        freq[n] = static_cast<uint16_t>(f + 1);
        ++depth;
        next = static_cast<unsigned>(child[n]);
        buf <<= 1;
    } while (next < kLeafMark && depth < steps);
    return {next, depth, buf, tied};
}

// Completes the update after a counting walk that reached a leaf: with no
// tie, the root's count is all that is left; otherwise the counts from the
// deepest tie up are taken back and the update goes on from there, with its
// exchanges. Scores the symbol in `ties`.
template <class Model, class Freq>
[[gnu::always_inline]] inline void SettleCountingWalk(const Model& m, const Freq& freq,
                                                      const uint16_t* nodes, int tied,
                                                      int& ties) {
    if (tied < 0) [[likely]] {
        ++freq[kRoot]; // never exchanged: the stop value above it is higher
        if (ties > -8) --ties;
    } else {
        ++ties;
        const auto e = static_cast<unsigned>(tied);
        for (unsigned i = 0; i <= e; ++i) --freq[nodes[i]];
        lzh_detail::CountUpFrom(m, nodes[e]);
    }
}
#endif

// Decodes a symbol and counts it in the model: the same as DecodeSymbol and
// then LzhUpdateModel, in one of two ways.
//
// Counting on the way down. A node on the path is counted without an
// exchange exactly when its count is below the next node's, and the only
// counts changed before the update reaches a node are those of nodes below
// it, none of which is the node itself or the next one. The walk down can
// therefore make that test for every node and count it as it passes: the
// nodes counted before a node are its ancestors, whose counts exceed its own
// before and after. The walk notes the deepest node that ties; without one,
// the update is done but for the root. With one, that node is where the
// update's first exchange falls: the counts from there up are taken back and
// the update goes on from that node.
//
// Taking counts back costs what counting them saved, so when most symbols tie
// (near-random data, where almost every leaf ties with its neighbour) the
// walk only notes the path and the update follows it as before. `ties`
// scores the recent symbols (+1 for an exchange, -1 for none, kept within
// -8..8) and picks the way; the two give the same model, so the choice only
// matters for speed.
//
// Both need more than 8 bits at hand (the walk then never asks for input)
// and no rebuild due; otherwise the plain walk and update run. Built for
// size (the installer stub), only they do: the counting walk costs about
// 1 KB there.
[[gnu::always_inline]] inline unsigned DecodeAndCount(TSqueezerWorkspace& w, TBitInput& g,
                                                      TDirectOutput& out, const TLzhModel& m,
                                                      TLzhPath& path, [[maybe_unused]] int& ties) {
    uint16_t* const freq = m.Freq;
    const int16_t* const child = m.Child;
#ifndef SQZ_COMPACT_CODE
    if (g.Avail > 8 && freq[kRoot] != kRebuildLimit) [[likely]] {
        if (ties <= 0) {
            const TCountingWalk walk = CountingWalk(freq, child, static_cast<unsigned>(child[kRoot]),
                                                    g.Buf, g.Avail - 8, path.Nodes);
            if (walk.Next >= kLeafMark) [[likely]] {
                g.Buf = walk.Buf;
                g.Avail -= walk.Depth;
                SettleCountingWalk(m, freq, path.Nodes, walk.Tied, ties);
                return walk.Next - kLeafMark;
            }
            // A code longer than the bits at hand: take the counts back and
            // walk again the plain way.
            for (unsigned i = 0; i < walk.Depth; ++i) --freq[path.Nodes[i]];
        } else {
            const unsigned c = DecodeSymbol(w, g, out, child, path);
            if (LzhUpdateModel(m, c, path)) {
                if (ties < 8) ++ties;
            } else {
                --ties;
            }
            return c;
        }
    }
#else
    (void)freq;
#endif
    const unsigned c = DecodeSymbol(w, g, out, child, path);
    LzhUpdateModel(m, c, path);
    return c;
}

// An offset and the length of its last read.
struct TOffset {
    TBitInput In;
    unsigned Offset;
    unsigned LastRead;
};

// The first byte holds the code word of the upper six bits followed by the
// first 8 - length of the lower six; the remaining length - 2 follow. With
// `careful` the rule runs before each of the two reads; without, 17 bits or
// more must be held, so that it would take nothing.
// (w is only used with `careful`.)
template <bool careful>
[[gnu::always_inline]] inline TOffset ReadOffset(TSqueezerWorkspace* w, TBitInput g) {
    if (careful && g.Avail <= 8) g = TakeByte(*w, g);
    const auto b = static_cast<unsigned>(g.Buf >> 56);
    g.Buf <<= 8;
    g.Avail -= 8;
    const unsigned upper = kLzhOffset.UpperOf[b];
    const unsigned n = kLzhOffset.LenOf[b] - 2u; // 1 to 6
    if (careful && g.Avail <= 8) g = TakeByte(*w, g);
    const auto x = static_cast<unsigned>(g.Buf >> (64 - n));
    g.Buf <<= n;
    g.Avail -= n;
    return {g, (upper << 6) | (((b << n) | x) & 63u), n};
}

[[gnu::noinline]] TOffset ReadOffsetCarefully(TSqueezerWorkspace& w, TBitInput g) {
    return ReadOffset<true>(&w, g);
}

// Writes a match's bytes to the ring from position r on, copying from
// position `from` one byte at a time (a copy may overlap its own output,
// which repeats it), and hands each to `put`.
template <typename Put>
[[gnu::always_inline]] inline void CopyMatch(uint8_t* ring, unsigned r, unsigned from,
                                             unsigned length, Put put) {
    for (unsigned k = 0; k < length; ++k) {
        const uint8_t b = ring[from];
        ring[r] = b;
        put(b);
        from = (from + 1) & kRingMask;
        r = (r + 1) & kRingMask;
    }
}

#ifndef SQZ_COMPACT_CODE
// The decoder's state between items, handed to and from RunQuiet by value.
struct TExpandRun {
    TBitInput In;
    TDirectOutput Out;
    unsigned R;
    int32_t Remaining;
    unsigned LastRead;
    int Ties;
};

// Decodes items for as long as each one can be done without asking the
// engine for anything: a rebuild is not due, the item's output fits
// directly, and the bits at hand cover the code and an offset without the
// byte rule taking any (a code walk of at most Avail - 17 steps leaves the 17
// an offset read needs). The first item that does not qualify is left
// untouched (a counting walk that runs out of steps takes its counts back)
// for LzhExpand's careful step, which decides it exactly as before, so the
// model, the bytes taken and the output are those of the careful step alone.
//
// The loop makes no calls, so its state stays in registers: in a function
// that also calls out (to the engine, to the careful walk) GCC keeps values
// that live across those calls in memory, on every item. Registers are still
// short (the walk and the exchange need most), so the loop keeps as few
// values as it can: the model tables are reached from the block's one base;
// the output cursor, the ring position and the count of bytes still to
// produce all move by the item's length, so the cursor alone is kept, with
// one bound for the room and the count (`stop`); the output's sum is taken
// over the bytes written when the run ends.
[[gnu::noinline]] TExpandRun RunQuiet(TExpandRun run, uint16_t* const block,
                                      uint8_t* const ring) {
    if (!run.Out.Fits()) return run;
    const TLzhBlockModel m(block);
    // The path of the current item's code: at most 46 steps fit the bits at
    // hand (63 - 17), and a local array is reached from the stack pointer.
    uint16_t nodes[64];
    const auto& freq = m.Freq;
    const auto& child = m.Child;
    TBitInput g = run.In;
    uint8_t* const start = run.Out.Cur;
    uint8_t* outCur = start;
    // An item starts while outCur < stop: at or below Last, and while bytes
    // remain (Remaining > 0 on entry: LzhExpand calls only then).
    uint8_t* const stop =
        start + std::min<int64_t>(run.Out.Last - start + 1, run.Remaining);
    // The ring position of the byte at outCur.
    const uintptr_t ringBias = run.R - reinterpret_cast<uintptr_t>(start);
    unsigned lastRead = run.LastRead;
    int ties = run.Ties;
    while (outCur < stop) {
        LoadAhead(g);
        if (g.Avail < 18 || freq[kRoot] == kRebuildLimit) break;
        const unsigned steps = g.Avail - 17;
        unsigned next = static_cast<unsigned>(child[kRoot]);
        unsigned depth = 0;
        uint64_t buf = g.Buf;
        if (ties <= 0) {
            // Counting on the way down (see DecodeAndCount).
            const TCountingWalk walk = CountingWalk(freq, child, next, buf, steps, nodes);
            next = walk.Next;
            depth = walk.Depth;
            buf = walk.Buf;
            if (next < kLeafMark) [[unlikely]] {
                for (unsigned i = 0; i < depth; ++i) --freq[nodes[i]];
                break;
            }
            SettleCountingWalk(m, freq, nodes, walk.Tied, ties);
        } else {
            // The walk notes the path, and the update follows it.
            do {
                const auto bit = static_cast<unsigned>(buf >> 63);
                nodes[depth] = static_cast<uint16_t>(next + bit);
                ++depth;
                next = static_cast<unsigned>(child[next + bit]);
                buf <<= 1;
            } while (next < kLeafMark && depth < steps);
            if (next < kLeafMark) [[unlikely]]
                break;
            if (lzh_detail::CountAlongPath(m, nodes, depth)) {
                if (ties < 8) ++ties;
            } else {
                --ties;
            }
        }
        g.Buf = buf;
        g.Avail -= depth;
        const unsigned c = next - kLeafMark;
        const auto r = static_cast<unsigned>((reinterpret_cast<uintptr_t>(outCur) + ringBias) &
                                             kRingMask);
        if (c < kLiterals) {
            lastRead = 1;
            *outCur++ = static_cast<uint8_t>(c);
            ring[r] = static_cast<uint8_t>(c);
        } else {
            const TOffset o = ReadOffset<false>(nullptr, g);
            g = o.In;
            lastRead = o.LastRead;
            const unsigned length = c - kLengthBias;
            const unsigned from = (r - o.Offset - 1) & kRingMask;
            uint8_t* dst = outCur;
            CopyMatch(ring, r, from, length, [&](uint8_t b) { *dst++ = b; });
            outCur = dst;
        }
    }
    const auto produced = static_cast<int32_t>(outCur - start);
    run.In = g;
    run.Out.Cur = outCur;
    run.Out.Sum += SumOf(start, outCur);
    run.R = (run.R + static_cast<unsigned>(produced)) & kRingMask;
    run.Remaining -= produced;
    run.LastRead = lastRead;
    run.Ties = ties;
    return run;
}
#endif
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

    const TLzhModel m = TLzhModel::InBlock(w.Lzh.NodeFreq);
    // The first byte, and with it the first refill, comes through the engine.
    TBitInput g{0, 0, nullptr, nullptr};
    TDirectOutput out;
    out.Start(w);
    TLzhPath path;
    int ties = 0; // see DecodeAndCount
    unsigned r = kFirstPosition;
    unsigned lastRead = 1; // length of the last read: 1 (a code's last bit) or the offset's
    // The last match may run up to 59 bytes past the size.
    int32_t remaining = expandedSize;
    do {
#ifndef SQZ_COMPACT_CODE
        {
            const TExpandRun run =
                RunQuiet(TExpandRun{g, out, r, remaining, lastRead, ties}, w.Lzh.NodeFreq, ring);
            g = run.In;
            out = run.Out;
            r = run.R;
            remaining = run.Remaining;
            lastRead = run.LastRead;
            ties = run.Ties;
            if (remaining <= 0) break;
        }
#endif
        LoadAhead(g);
        const unsigned c = DecodeAndCount(w, g, out, m, path, ties);
        lastRead = 1;
        unsigned length = 1;
        unsigned from = 0;
        if (c >= kLiterals) {
            unsigned p;
            if (g.Avail >= 17) [[likely]] {
                const TOffset o = ReadOffset<false>(&w, g);
                g = o.In;
                lastRead = o.LastRead;
                p = o.Offset;
            } else {
                out.Settle(w);
                const TOffset o = ReadOffsetCarefully(w, g);
                g = o.In;
                lastRead = o.LastRead;
                p = o.Offset;
            }
            length = c - kLengthBias;
            from = (r - p - 1) & kRingMask;
        }
        if (out.Fits()) [[likely]] {
            if (c < kLiterals) {
                *out.Cur++ = static_cast<uint8_t>(c);
                out.Sum += c;
                ring[r] = static_cast<uint8_t>(c);
            } else {
                uint8_t* dst = out.Cur;
                uint32_t sum = 0;
                CopyMatch(ring, r, from, length, [&](uint8_t b) { *dst++ = b; sum += b; });
                out.Cur = dst;
                out.Sum += sum;
            }
        } else {
            // The sink may flush (and fail): the engine is brought up to date
            // first.
            out.Settle(w);
            if (c < kLiterals) {
                PutSinkByte(w, static_cast<uint8_t>(c));
                ring[r] = static_cast<uint8_t>(c);
            } else {
                CopyMatch(ring, r, from, length, [&](uint8_t b) { PutSinkByte(w, b); });
            }
            out.Start(w);
        }
        r = (r + length) & kRingMask;
        remaining -= static_cast<int32_t>(length);
    } while (remaining > 0);
    out.Settle(w);

    // Hand back the bytes loaded ahead: a 16-bit reader would have held 9 to
    // 16 bits before the last read, so it has taken
    // ceil((Avail + lastRead) / 8) - 2 bytes fewer. They leave the input sum
    // again.
    if (g.Cur) {
        const unsigned ahead = (g.Avail + lastRead + 7) / 8 - 2;
        g.Cur -= ahead;
        g.Avail -= 8 * ahead;
        w.InSum -= SumOf(g.Cur, g.End);
        w.InCursor = g.Cur;
    }
    const uint64_t held = g.Avail ? g.Buf & ~(~uint64_t{0} >> g.Avail) : 0;
    w.Lzh.InBitBuf = static_cast<uint16_t>(held >> 48);
    w.Lzh.InBitCount = static_cast<uint8_t>(g.Avail);
}
