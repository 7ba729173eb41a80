// The LZH method in both directions through the engine, and LZH blocks
// through the component.
#include <algorithm>

#include "lzh_test_util.h"
#include "squeezer/compress_block.h"
#include "squeezer/lzh/lzh_bit_writer.h"

namespace {
using namespace lzh;
using lzhtest::Compress;
using lzhtest::Expand;

// 64-bit FNV-1a, to pin coded output without storing it.
uint64_t Digest(const Bytes& b) {
    uint64_t h = 0xcbf29ce484222325u;
    for (uint8_t x : b) h = (h ^ x) * 0x100000001b3u;
    return h;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Bytes drawn with strongly uneven odds (each value about 1.6 times as likely
// as the next), so the rarest get long codes.
Bytes Skewed(uint64_t seed, size_t n) {
    TestRandom rnd(seed);
    Bytes b(n);
    for (auto& x : b) {
        unsigned v = 0;
        while (v < 40 && rnd.Next() % 1000 < 620) ++v;
        x = static_cast<uint8_t>('A' + v);
    }
    return b;
}

// A sink that fails every write, as a full disk would.
class FailingStream : public TMemoryStream {
public:
    int32_t Write(const void*, int32_t) override { throw EWriteError("Stream write error"); }
};
} // namespace

TEST(LzhCodec, ReferenceVectorsInBothDirections) {
    struct Case { Bytes plain; const char* coded; } cases[] = {
        {Hex("61"), "F6 80"},              // 9-bit initial code of 0x61, 7 fill bits
        {Hex("61 62 63"), "F6 FB BD E0"},  // later codes reflect the updates
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToHex(Compress(c.plain)), c.coded);
        EXPECT_EQ(Expand(Hex(c.coded), static_cast<int32_t>(c.plain.size())), c.plain);
    }
    // Symbol 263 (a match of 10), offset code 000 and six zero bits: offset 0
    // copies from position 4035, a fill space, overlapping its own output.
    EXPECT_EQ(Expand(Hex("93 00 00"), 10), Repeat(0x20, 10));
}

TEST(LzhCodec, TenSpacesCodeAsOneMatchIntoTheFill) {
    const Bytes coded = Compress(Repeat(0x20, 10));
    ASSERT_EQ(coded.size(), 3u);
    const lzhtest::TSymbolTrace t = lzhtest::TraceSymbols(coded, 10);
    ASSERT_EQ(t.Symbols, std::vector<unsigned>{263});
    EXPECT_LE(t.Offsets[0], 59u); // one of the fill positions 3976-4035
    EXPECT_EQ(Expand(coded, 10), Repeat(0x20, 10));
}

TEST(LzhCodec, EmptyInputCodesToNothing) {
    EXPECT_TRUE(Compress({}).empty());
    EXPECT_TRUE(Expand({}, 0).empty());
}

TEST(LzhCodec, ZeroOrNegativeSizeReadsAndWritesNothing) {
    for (int32_t size : {0, -1, INT32_MIN}) {
        TSqueezer sq(nullptr);
        TMemoryStream src, dst;
        Load(src, Hex("F6 80"));
        int32_t checksum = -7;
        EXPECT_EQ(sq.CodeStream(dst, src, 2, size, block::kLZH, checksum, true, false), 0);
        EXPECT_EQ(src.Position(), 0);
        EXPECT_EQ(dst.Size(), 0);
        EXPECT_EQ(checksum, 0);
    }
}

TEST(LzhCodec, RoundTripsAroundTheLookAheadAndTheRingSize) {
    // 59/60/61: look-ahead not full, exactly full, one byte read in the main
    // loop. Beyond 3976 bytes the removals reach inserted positions; beyond
    // 4096 the ring wraps and matches reach back across position 0.
    TestRandom rnd(1);
    for (size_t n : {size_t{1}, size_t{2}, size_t{3}, size_t{59}, size_t{60}, size_t{61},
                     size_t{3976}, size_t{3977}, size_t{4096}, size_t{4097}, size_t{9000}}) {
        for (const Bytes& in : {rnd.Text(n), rnd.RandomBytes(n), Repeat('z', n)}) {
            const Bytes coded = Compress(in);
            EXPECT_EQ(Expand(coded, static_cast<int32_t>(n)), in) << n;
        }
    }
}

TEST(LzhCodec, MatchIsCutAtTheEndOfTheInput) {
    // After the first zero, the look-ahead's key is 59 zeros (19 of input, the
    // rest cleared ring), so the match found is longer than what is left. It
    // must be coded as 19: a longer one would expand to more than 20 bytes.
    // Likewise at the end of a long run, where stale ring bytes continue it.
    for (const Bytes& in : {Repeat(0, 20), Repeat(0, 10000), Concat({TestRandom(2).Text(5000), Repeat(7, 4200)})}) {
        const Bytes coded = Compress(in);
        const lzhtest::TSymbolTrace t = lzhtest::TraceSymbols(coded, in.size());
        EXPECT_EQ(t.Produced, in.size());
        EXPECT_EQ(Expand(coded, static_cast<int32_t>(in.size())), in);
    }
    const lzhtest::TSymbolTrace t = lzhtest::TraceSymbols(Compress(Repeat(0, 20)), 20);
    EXPECT_EQ(t.Symbols, (std::vector<unsigned>{0, 19 + kLengthBias}));
}

TEST(LzhCodec, BlockCrossingARebuildRoundTrips) {
    // Random bytes code almost only as literals: far more than 32454 symbols,
    // so both sides rebuild the model at the same symbol (twice here).
    const Bytes in = TestRandom(77).RandomBytes(70000);
    const Bytes coded = Compress(in);
    const lzhtest::TSymbolTrace t = lzhtest::TraceSymbols(coded, in.size());
    EXPECT_GT(t.Symbols.size(), 2u * 32454);
    EXPECT_EQ(Expand(coded, static_cast<int32_t>(in.size())), in);
}

TEST(LzhCodec, SkewedInputRoundTrips) {
    const Bytes in = Skewed(5, 60000);
    EXPECT_EQ(Expand(Compress(in), static_cast<int32_t>(in.size())), in);
}

TEST(LzhCodec, CodesLongerThan16BitsInBothDirections) {
    // Match lengths whose odds fall by a factor near the golden ratio build
    // about the deepest tree the count limit allows, and the rare symbols
    // among them get codes of 17 bits. The input's parse cannot be steered
    // that precisely, so the stream is written item by item with the
    // encoder's own symbol coding, every match with offset 0 (a repeat of the
    // previous byte), and must decode through the engine to the same bytes.
    TSqueezer sq(nullptr);
    TSqueezerWorkspace& w = sq.Workspace();
    TMemoryStream coded;
    Bytes plain;
    unsigned longest = 0;
    {
        TLzhTablesGuard tables(w);
        LzhStartModel(w);
        uint8_t buffer[8192];
        w.OutBuffer = w.OutCursor = buffer;
        w.OutEnd = buffer + sizeof buffer;
        w.Sink = &coded;
        w.OutLimit = INT32_MAX;
        w.XorOutput = false;
        const TLzhModel m{w.Lzh.NodeFreq, w.Lzh.NodeParent, w.Lzh.NodeChild};
        TLzhBitWriter out{0, 0};
        TestRandom rnd(9);
        uint8_t last = kFillByte;
        for (int k = 0; k < 300000; ++k) {
            unsigned s;
            if (rnd.Next() % 300 == 0) {
                s = rnd.Next() % kSymbols;
            } else {
                unsigned v = 0;
                while (v < 30 && rnd.Next() % 1000 < 560) ++v;
                s = kLiterals + v;
            }
            unsigned len = 0;
            for (unsigned x = static_cast<unsigned>(m.Parent[kLeafMark + s]); x != kRoot;
                 x = static_cast<unsigned>(m.Parent[x]))
                ++len;
            longest = std::max(longest, len);
            LzhEncodeSymbol(w, out, m, s);
            if (s < kLiterals) {
                last = static_cast<uint8_t>(s);
                plain.push_back(last);
            } else {
                LzhEncodeOffset(w, out, 0);
                plain.insert(plain.end(), s - kLengthBias, last);
            }
        }
        out.Flush(w);
        coded.WriteBuffer(buffer, static_cast<int32_t>(w.OutCursor - buffer));
        w.OutBuffer = w.OutCursor = w.OutEnd = nullptr;
        w.Sink = nullptr;
    }
    EXPECT_GT(longest, 16u);
    EXPECT_EQ(Expand(Contents(coded), static_cast<int32_t>(plain.size())), plain);
}

TEST(LzhCodec, CodedOutputIsPinned) {
    // Any change to the coded bytes shows here; the coded sizes double as
    // golden figures of the ratio. The values were taken from a run whose
    // output a separately written LZHUF decoder expanded back to the input.
    TestRandom rnd(2024);
    struct Case { const char* name; Bytes in; size_t size; uint64_t digest; } cases[] = {
        {"text", rnd.Text(100000), 17846, 0x98402e3b95e228faull},
        {"random", rnd.RandomBytes(40000), 40143, 0xdbd7779850cf702eull},
        {"skewed", Skewed(8, 50000), 20824, 0x21c38d9b292fb985ull},
        {"runs", Concat({Repeat(1, 5000), Repeat(2, 61), Repeat(1, 4100)}), 232, 0xf6284e7e1d5eec22ull},
    };
    for (const auto& c : cases) {
        const Bytes coded = Compress(c.in);
        EXPECT_EQ(coded.size(), c.size) << c.name;
        EXPECT_EQ(Digest(coded), c.digest) << c.name << " 0x" << std::hex << Digest(coded);
    }
}

TEST(LzhCodec, RoundTripsATableOfInputs) {
    TestRandom rnd(6);
    Bytes big;
    while (big.size() < (3u << 20)) {
        const Bytes parts[] = {rnd.Text(200000), rnd.RandomBytes(50000), Repeat(0, 30000),
                               Skewed(big.size(), 40000)};
        for (const Bytes& p : parts) big.insert(big.end(), p.begin(), p.end());
    }
    struct Case { const char* name; Bytes in; } cases[] = {
        {"empty", {}}, {"one byte", Hex("00")}, {"all equal", Repeat(0xFF, 100000)},
        {"random", rnd.RandomBytes(100000)}, {"text", rnd.Text(300000)},
        {"skewed", Skewed(3, 100000)}, {"a few MB mixed", big},
    };
    for (const auto& c : cases) {
        const Bytes coded = Compress(c.in);
        EXPECT_EQ(Expand(coded, static_cast<int32_t>(c.in.size())), c.in) << c.name;
    }
}

TEST(LzhCodec, UnableToCompressLeavesNoTableAllocated) {
    TSqueezer sq(nullptr); // margin 0: random bytes cannot fit in their own size
    const Bytes in = TestRandom(8).RandomBytes(20000);
    TMemoryStream src, dst;
    Load(src, in);
    int32_t checksum = 0;
    EXPECT_THROW(sq.CodeStream(dst, src, 20000, 0, block::kLZH, checksum, false, false),
                 EUnableToCompress);
    EXPECT_TRUE(lzhtest::NoTables(sq.Workspace()));
    // The component still works afterwards.
    sq.CompressMargin = lzhtest::kNoLimit;
    EXPECT_EQ(Expand(sq, Compress(sq, in), 20000), in);
    EXPECT_TRUE(lzhtest::NoTables(sq.Workspace()));
}

TEST(LzhCodec, SinkFailureWhileExpandingLeavesNoTableAllocated) {
    const Bytes in = TestRandom(9).Text(50000);
    const Bytes coded = Compress(in);
    TSqueezer sq(nullptr);
    TMemoryStream src;
    FailingStream dst;
    Load(src, coded);
    int32_t checksum = 0;
    EXPECT_THROW(sq.CodeStream(dst, src, static_cast<int32_t>(coded.size()), 50000, block::kLZH,
                               checksum, true, false),
                 EWriteError);
    EXPECT_TRUE(lzhtest::NoTables(sq.Workspace()));
}

TEST(LzhCodec, AnyCodedBytesDecodeToTheAskedSize) {
    // Garbage, truncated and empty coded data: every bit string is a valid
    // stream, and past the end the decoder reads zero bits. The output is the
    // asked size, or up to 59 bytes more when the last match crosses it.
    TestRandom rnd(31);
    const Bytes real = Compress(rnd.Text(20000));
    std::vector<Bytes> streams = {{}, Hex("F6"), Bytes(real.begin(), real.begin() + 100),
                                  Repeat(0xFF, 300), Repeat(0x00, 300)};
    for (int k = 0; k < 200; ++k) streams.push_back(rnd.RandomBytes(1 + rnd.Next() % 3000));
    for (const Bytes& s : streams) {
        const int32_t size = static_cast<int32_t>(1 + rnd.Next() % 20000);
        const size_t got = Expand(s, size).size();
        EXPECT_GE(got, static_cast<size_t>(size));
        EXPECT_LE(got, static_cast<size_t>(size) + 59);
    }
}

TEST(LzhBlock, TruncatedStreamFailsTheChecksum) {
    TSqueezer sq(nullptr);
    const Bytes in = TestRandom(12).Text(30000);
    TMemoryStream src, blockStream;
    Load(src, in);
    const TCompressResult r = CompressBlock(sq, blockStream, src, 30000, block::kLZH, 0);
    ASSERT_EQ(r.MethodIndex, block::kLZH);
    const Bytes whole = Contents(blockStream);
    {
        TMemoryStream b, out;
        Load(b, whole);
        sq.ExpandBlock(out, b);
        EXPECT_EQ(Contents(out), in);
    }
    for (size_t cut : {whole.size() - 1, whole.size() / 2, size_t{block::kHeaderSize + 1}}) {
        TMemoryStream b, out;
        Load(b, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_THROW(sq.ExpandBlock(out, b), EBadChecksum) << cut;
        EXPECT_TRUE(lzhtest::NoTables(sq.Workspace()));
    }
}

TEST(LzhBlock, LockedAndKeyedBlocksRoundTrip) {
    const Bytes in = TestRandom(13).Text(40000);
    for (int32_t lock : {0, 1, 2}) {
        TSqueezer sq(nullptr);
        sq.Key = 0x5A17C0DE;
        TMemoryStream src, blockStream, out;
        Load(src, in);
        EXPECT_EQ(CompressBlock(sq, blockStream, src, 40000, block::kLZH, lock).MethodIndex,
                  block::kLZH);
        blockStream.SetPosition(0);
        sq.ExpandBlock(out, blockStream);
        EXPECT_EQ(Contents(out), in) << lock;
    }
}

TEST(LzhCodec, ExpandReadsItsInputAtTheSameBitsWhateverItHoldsAhead) {
    // The decoder may hold input bytes ahead of need, but the engine's
    // refills, and the progress reports in them, must fall at the same point
    // of the output as with a reader that takes a byte when 8 bits or fewer
    // are left; and after an abort the stream reads as zero bits from that
    // refill on. The figures were taken from the byte-at-a-time decoder.
    const Bytes in = TestRandom(31).Text(120000);
    const Bytes coded = Compress(in);
    ASSERT_EQ(coded.size(), 21323u);
    struct Case { int abortAt; std::vector<int32_t> seen; size_t size; uint64_t digest; } cases[] = {
        {0, {0, 0, 0, 38, 44698, 76, 91772, 100, 120000, 100}, 120000, 0x662d5145dc3a5d94ull},
        {3, {0, 0, 0, 38, 44698, 76, 98928, 100, 120007, 100}, 120007, 0x6938d8d3112033e5ull},
    };
    for (const auto& c : cases) {
        TSqueezer sq(nullptr);
        std::vector<int32_t> seen; // output count and percentage at each report
        sq.OnShowProgress = [&](int32_t& percent) {
            seen.push_back(sq.Workspace().OutCount);
            seen.push_back(percent);
            if (static_cast<int>(seen.size()) == 2 * c.abortAt) percent = -1;
        };
        const Bytes out = Expand(sq, coded, static_cast<int32_t>(in.size()));
        EXPECT_EQ(seen, c.seen) << c.abortAt;
        EXPECT_EQ(out.size(), c.size) << c.abortAt;
        EXPECT_EQ(Digest(out), c.digest) << c.abortAt;
        if (c.abortAt == 0) {
            EXPECT_EQ(out, in);
        }
    }
}
