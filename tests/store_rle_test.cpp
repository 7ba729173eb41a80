// The RLE byte stream in both directions, from hand-made vectors.
#include <gtest/gtest.h>

#include "squeezer/squeezer.h"
#include "test_util.h"

namespace {
// Runs one CodeStream pass of method kRLE over the whole input: expanding false encodes, true
// decodes; the running sum is discarded.
Bytes Rle(const Bytes& in, bool expanding) {
    TSqueezer sq(nullptr);
    sq.CompressMargin = -(1 << 20); // let coded output outgrow its input
    TMemoryStream src, dst;
    Load(src, in);
    int32_t sum = 0;
    sq.CodeStream(dst, src, static_cast<int32_t>(in.size()), 0, block::kRLE, sum, expanding, false);
    return Contents(dst);
}

// Builds n copies of one hex byte; the trailing blanks are skipped by Hex.
std::string Times(const char* hex, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(hex) + " ";
    return s;
}
} // namespace

// Runs of three or more become byte, 0x94, count, the count including the first byte and capped at
// FF; pairs stay literal, and a data 0x94 becomes 94 00 even inside a run. So 258 bytes split as
// 255 plus 3, and 512 as 255, 255 and a literal pair.
TEST(RLE, EncodesAsTheEncoderMust) {
    struct Case { std::string in, out; } cases[] = {
        {"41 41 41 41", "41 94 04"},
        {"41 41 41", "41 94 03"},
        {"41 41", "41 41"},
        {"41 41 42", "41 41 42"},
        {"42 41 41 41 41 42", "42 41 94 04 42"},
        {"00 00 00", "00 94 03"},
        {"94", "94 00"},
        {"94 94 94", "94 00 94 00 94 00"},
        {"41 41 41 94", "41 94 03 94 00"},
        {Times("41", 256), "41 94 FF 41"},
        {Times("41", 257), "41 94 FF 41 41"},
        {Times("41", 258), "41 94 FF 41 94 03"},
        {Times("41", 512), "41 94 FF 41 94 FF 41 41"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ToHex(Rle(Hex(c.in), false)), ToHex(Hex(c.out))) << c.in;
}

// A count n repeats the previous byte n-1 more times, so 94 01 adds nothing; before any byte that
// previous byte is 00, and 94 00 emits 94, which then becomes the byte a later count repeats.
TEST(RLE, DecodesEveryByteSequence) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"94 01", ""},
        {"41 94 02", "41 41"},
        {"94 05", "00 00 00 00"},
        {"94 00 94 03", "94 94 94"},
        {"41 94", "41 94"}, // a lone escape at the end: its count reads as 0
        {"41 94 00 94 02", "41 94 94"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ToHex(Rle(Hex(c.in), true)), ToHex(Hex(c.out))) << c.in;
}

TEST(RLE, RoundTripsAwkwardInputs) {
    TestRandom rnd(5);
    std::vector<Bytes> inputs = {Repeat(0x94, 300), Repeat(0, 1000), rnd.RandomBytes(5000)};
    Bytes mixed;
    // Roughly two runs in three are 0x94 and the rest the low byte of i, each up to 299 long.
    for (int i = 0; i < 4000; ++i) mixed.insert(mixed.end(), rnd.Next() % 300, static_cast<uint8_t>(rnd.Next() % 3 ? 0x94 : i));
    inputs.push_back(mixed);
    for (const auto& in : inputs) EXPECT_EQ(Rle(Rle(in, false), true), in);
}

TEST(Store, CopiesExactlyInBothDirections) {
    const Bytes in = TestRandom(9).RandomBytes(20000);
    for (bool expanding : {false, true}) {
        TSqueezer sq(nullptr);
        TMemoryStream src, dst;
        Load(src, in);
        int32_t sum = 0;
        sq.CodeStream(dst, src, 20000, 0, block::kStored, sum, expanding, false);
        EXPECT_EQ(Contents(dst), in);
    }
}
