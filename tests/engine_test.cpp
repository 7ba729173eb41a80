// The coding engine through CodeStream with the stored and RLE methods:
// buffering, the output limit, key scrambling, progress and abort.
#include <gtest/gtest.h>

#include "squeezer/methods.h"
#include "squeezer/squeezer.h"
#include "test_util.h"

namespace {
// A memory stream that records the size of every write it receives.
class RecordingStream : public TMemoryStream {
public:
    // Records each write's size before passing the bytes on, so tests can see how the engine
    // splits its output.
    int32_t Write(const void* buffer, int32_t count) override {
        writes.push_back(count);
        return TMemoryStream::Write(buffer, count);
    }
    std::vector<int32_t> writes;
};

// The checksum starts at -7 so a test can tell whether CodeStream assigned it at all.
struct CodeRun {
    int32_t result = 0;
    int32_t checksum = -7;
    Bytes out;
};

// Runs one CodeStream pass over IN into SINK, or into a local recorder, and collects the returned
// count, the checksum out-parameter and the written bytes.
CodeRun Code(TSqueezer& sq, const Bytes& in, uint8_t method, bool expanding, bool keyed = false,
         RecordingStream* sink = nullptr) {
    TMemoryStream src;
    Load(src, in);
    RecordingStream local;
    RecordingStream& dst = sink ? *sink : local;
    CodeRun r;
    r.result = sq.CodeStream(dst, src, static_cast<int32_t>(in.size()), 0, method, r.checksum,
                             expanding, keyed);
    r.out = Contents(dst);
    return r;
}
} // namespace

TEST(PercentOf, Boundaries) {
    // Totals up to 100000 use done*100/total, so 99999/100000 gives 99. Above that the formula is
    // done/(total/100): 100000/100001 gives 100000/1000 = 100, and 2147483647 over itself gives
    // 2147483647/21474836 = 100 without overflow.
    struct Case { int32_t done, total, want; } cases[] = {
        {1, 3, 33}, {2, 3, 66}, {0, 1, 0}, {99999, 100000, 99}, {100000, 100001, 100},
        {50000, 100001, 50}, {8192, 20000, 40}, {16384, 20000, 81}, {20000, 20000, 100},
        {2147483647, 2147483647, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentOf(c.done, c.total), c.want) << c.done << "/" << c.total;
}

TEST(Engine, FlushesWholeChunksWhenTheNextByteArrives) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{8191}, size_t{8192}, size_t{8193}, size_t{16385}}) {
        TSqueezer sq(nullptr);
        RecordingStream sink;
        const Bytes in = TestRandom(n).RandomBytes(n);
        CodeRun r = Code(sq, in, block::kStored, true, false, &sink);
        EXPECT_EQ(r.out, in);
        EXPECT_EQ(r.result, static_cast<int32_t>(n));
        std::vector<int32_t> want;
        // Expected writes are whole 8192-byte pieces, then the remainder. 16385 gives 8192, 8192,
        // 1; exactly 8192 gives one write; 0 gives none.
        for (size_t left = n; left > 0; left -= std::min<size_t>(left, 8192))
            want.push_back(static_cast<int32_t>(std::min<size_t>(left, 8192)));
        EXPECT_EQ(sink.writes, want) << n;
    }
}

TEST(Engine, ChecksumIsTheSumOfUncompressedBytesInBothDirections) {
    TSqueezer sq(nullptr);
    sq.Key = 0x01020304;
    const Bytes in = Hex("FF FF 01 94 41 41 41 41");
    CodeRun c = Code(sq, in, block::kRLE, false);
    // The sum is 0xFF + 0xFF + 1 + 0x94 + 4 × 0x41 = 919. Both directions report 919, even though
    // the coded bytes between them are scrambled with the key.
    EXPECT_EQ(c.checksum, 0xFF + 0xFF + 1 + 0x94 + 4 * 0x41); // InSum, before any XOR
    CodeRun e = Code(sq, c.out, block::kRLE, true, true);
    EXPECT_EQ(e.out, in);
    EXPECT_EQ(e.checksum, c.checksum);
}

TEST(Engine, OutputLimitIsInputSizeLessTheMargin) {
    TSqueezer sq(nullptr);
    // With the default margin the limit equals the input size: empty input gives 0, and ten stored
    // bytes fit exactly.
    EXPECT_EQ(Code(sq, Repeat(0x94, 0), block::kStored, false).result, 0);
    EXPECT_EQ(Code(sq, TestRandom(1).RandomBytes(10), block::kStored, false).result, 10);
    // 94 codes as two bytes: the 11th coded byte is refused, before it is stored.
    RecordingStream sink;
    EXPECT_THROW(Code(sq, Hex("94 01 02 03 04 05 06 07 08 09"), block::kRLE, false, false, &sink),
                 EUnableToCompress);
    EXPECT_TRUE(sink.writes.empty()); // the pending partial buffer is not written
    // Margin -1 raises the limit to 11, exactly the coded size of this input.
    sq.CompressMargin = -1;
    EXPECT_EQ(Code(sq, Hex("94 01 02 03 04 05 06 07 08 09"), block::kRLE, false).result, 11);
    // Margin 5 leaves a limit of 5, too small for a stored copy of ten bytes.
    sq.CompressMargin = 5;
    EXPECT_THROW(Code(sq, TestRandom(2).RandomBytes(10), block::kStored, false), EUnableToCompress);
}

TEST(Engine, KeyBytesAreUsedLeastSignificantFirst) {
    struct Case { int32_t key; const char* want; } cases[] = {
        {1, "01 00 00 00 01 00"},
        {256, "00 01 00 00 00 01"},
        {0x04030201, "01 02 03 04 01 02"},
    };
    for (const auto& c : cases) {
        TSqueezer sq(nullptr);
        sq.Key = c.key;
        // Compressing zeros exposes the key bytes, least significant first and repeating every
        // four bytes. Compression scrambles here even with the keyed flag false.
        EXPECT_EQ(ToHex(Code(sq, Repeat(0, 6), block::kStored, false).out), c.want);
        // Expanding unscrambles only keyed data.
        EXPECT_EQ(ToHex(Code(sq, Hex(c.want), block::kStored, true, true).out), "00 00 00 00 00 00");
        EXPECT_EQ(ToHex(Code(sq, Hex(c.want), block::kStored, true, false).out), c.want);
    }
}

TEST(Engine, ProgressIsReportedPerChunkAndClosedWith100) {
    TSqueezer sq(nullptr);
    std::vector<int32_t> seen;
    sq.OnShowProgress = [&](int32_t& p) { seen.push_back(p); };
    Code(sq, Repeat(7, 20000), block::kStored, true);
    // There is one report before any input and one per 8192-byte refill with the share read so far
    // (8192/20000 gives 40, 16384 gives 81, 20000 gives 100). A closing 100 follows.
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 40, 81, 100, 100}));
    seen.clear();
    Code(sq, {}, block::kStored, true);
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 100}));
}

TEST(Engine, AbortAtTheFirstReportDoesNothing) {
    TSqueezer sq(nullptr);
    int calls = 0;
    sq.OnShowProgress = [&](int32_t& p) { ++calls; p = -1; };
    CodeRun r = Code(sq, Repeat(7, 100), block::kStored, true);
    EXPECT_EQ(r.result, 0);
    // An abort at the very first report stops CodeStream before it runs the method or sets the
    // checksum.
    EXPECT_EQ(r.checksum, -7); // not assigned
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(calls, 1);
}

TEST(Engine, AbortDuringARefillEndsTheInputButFinishesTheRun) {
    TSqueezer sq(nullptr);
    std::vector<int32_t> seen;
    sq.OnShowProgress = [&](int32_t& p) {
        seen.push_back(p);
        if (p == 40) p = -1;
    };
    // The abort at 40 comes during the first refill, so no byte is delivered. The stored method
    // meets end of input at once and the sum stays 0, yet the closing 100 is still reported.
    CodeRun r = Code(sq, Repeat(7, 20000), block::kStored, true);
    EXPECT_TRUE(r.out.empty()); // the stored method stops at the first end of input
    EXPECT_EQ(r.checksum, 0);
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 40, 100}));
}

TEST(Engine, UnknownMethodRunsNoRoutine) {
    TSqueezer sq(nullptr);
    CodeRun r = Code(sq, Repeat(1, 10), block::kCustom, true);
    // A method number with no routine returns 0 and a zero checksum.
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.checksum, 0);
}
