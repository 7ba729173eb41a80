// Round trips through the engine in both directions, and blocks through the
// component (keys, truncation, output limit).
#include "lh5_test_util.h"

#include "squeezer/compress_block.h"

namespace {

struct Input {
    const char* name;
    Bytes data;
};

// A 256-byte random pattern repeated: every position past the first period
// matches a full 256 bytes, so leaves are replaced and forwarded.
Bytes Repeats(size_t period, size_t size, uint64_t seed) {
    const Bytes pattern = TestRandom(seed).RandomBytes(period);
    Bytes b;
    while (b.size() < size) b.insert(b.end(), pattern.begin(), pattern.end());
    b.resize(size);
    return b;
}

// Text, runs, binary-like and random stretches one after the other, so that
// blocks hold every kind of item and the window slides across kinds.
Bytes Mixed(size_t size, uint64_t seed) {
    TestRandom rng(seed);
    Bytes b;
    while (b.size() < size) {
        const uint32_t kind = rng.Next() % 4;
        const size_t n = 1000 + rng.Next() % 40000;
        Bytes part = kind == 0   ? rng.Text(n)
                     : kind == 1 ? Repeat(static_cast<uint8_t>(rng.Next()), n)
                     : kind == 2 ? rng.RandomBytes(n)
                                 : Repeats(3 + rng.Next() % 300, n, rng.Next());
        b.insert(b.end(), part.begin(), part.end());
    }
    b.resize(size);
    return b;
}

std::vector<Input> Inputs() {
    TestRandom rng(42);
    std::vector<Input> in = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"two bytes", {0x00, 0xFF}},
        {"three equal", Repeat('z', 3)},
        {"all equal 100000", Repeat(0x00, 100000)},
        {"random 20000", rng.RandomBytes(20000)},
        {"text 300000", rng.Text(300000)},
        {"fibonacci skew", FibonacciBytes(22, 7)},
        {"256-byte repeats", Repeats(256, 70000, 3)},
        {"255-byte repeats", Repeats(255, 70000, 4)},
        {"257-byte repeats", Repeats(257, 70000, 5)},
        {"65536 symbols", rng.Text(65536)},
        {"mixed 3 MB", Mixed(3 << 20, 9)},
    };
    // The window slides first after 7936 positions and then every 8192.
    for (size_t n : {7935, 7936, 7937, 8191, 8192, 8193, 16128, 16129})
        in.push_back({"text around a slide", rng.Text(n)});
    // A block ends when a group would start at or past byte 16360 of the block
    // buffer: 14542 literals (1818 groups of 9 bytes) fill one exactly.
    for (size_t n : {14541, 14542, 14543, 14544, 14551})
        in.push_back({"literals around a block end", rng.RandomBytes(n)});
    return in;
}

TEST(Lh5RoundTrip, EveryInputComesBackWithItsChecksum) {
    for (const Input& in : Inputs()) {
        SCOPED_TRACE(std::string(in.name) + ", " + std::to_string(in.data.size()) + " bytes");
        int32_t codedSum = 0, plainSum = 0;
        const Bytes coded = Lh5Code(in.data, &codedSum);
        EXPECT_EQ(codedSum, ByteSum(in.data));
        const Bytes back = Lh5Decode(coded, static_cast<int32_t>(in.data.size()), &plainSum);
        EXPECT_TRUE(back == in.data);
        EXPECT_EQ(plainSum, codedSum);
        EXPECT_EQ(Lh5Code(in.data), coded) << "the encoder must be deterministic";
    }
}

TEST(Lh5RoundTrip, CompressesWhatRepeats) {
    // Not a target, a sanity check: a run and periodic data shrink to almost
    // nothing, text to well under half.
    EXPECT_LT(Lh5Code(Repeat(0x00, 100000)).size(), 200u);
    EXPECT_LT(Lh5Code(Repeats(256, 100000, 3)).size(), 1000u);
    EXPECT_LT(Lh5Code(TestRandom(1).Text(100000)).size(), 40000u);
}

TEST(Lh5RoundTrip, EmptyInputCodesToNothingAndOneByteToSeven) {
    EXPECT_TRUE(Lh5Code({}).empty());
    // 16-bit count 1; bit-length list 0,0; character list 0 then the byte;
    // offset list 0,0: 52 bits, completed to 7 bytes.
    EXPECT_EQ(ToHex(Lh5Code({0x41})), "00 01 00 00 04 10 00");
    EXPECT_EQ(Lh5Decode(Hex("00 01 00 00 04 10 00"), 1), Bytes{0x41});
}

TEST(Lh5RoundTrip, ALongBlockWithOneSymbolSendsNoSymbolBits) {
    // Three equal bytes hold no match of 3 (the look-ahead ends), so the
    // block is three literals of one symbol: count 3, degenerate lists, and
    // not a single bit for the symbols themselves.
    EXPECT_EQ(ToHex(Lh5Code(Repeat('z', 3))), "00 03 00 00 07 A0 00");
}

TEST(Lh5RoundTrip, OutputLimitRaisesAndTheNextRunStartsClean) {
    TSqueezer sq(nullptr);
    const Bytes random = TestRandom(11).RandomBytes(30000);
    TMemoryStream src, dst;
    Load(src, random);
    int32_t sum = 0;
    EXPECT_THROW(sq.CodeStream(dst, src, 30000, 0, kLH5, sum, false, false), EUnableToCompress);
    EXPECT_EQ(sq.Workspace().Lh5.Window, nullptr) << "tables are released on the exception path";
    const Bytes text = TestRandom(12).Text(30000);
    Load(src, text);
    dst.Clear();
    EXPECT_GT(sq.CodeStream(dst, src, 30000, 0, kLH5, sum, false, false), 0);
    EXPECT_EQ(Lh5Decode(Contents(dst), 30000), text);
}

Bytes CompressToBlock(TSqueezer& sq, const Bytes& in, int32_t lock) {
    TMemoryStream src, dst;
    Load(src, in);
    const TCompressResult r = CompressBlock(sq, dst, src, static_cast<int64_t>(in.size()), kLH5, lock);
    EXPECT_EQ(r.MethodIndex, kLH5);
    return Contents(dst);
}

Bytes ExpandBlockBytes(TSqueezer& sq, const Bytes& blockBytes) {
    TMemoryStream src, dst;
    Load(src, blockBytes);
    sq.ExpandBlock(dst, src);
    return Contents(dst);
}

TEST(Lh5Blocks, KeyedBlockNeedsTheRightKey) {
    const Bytes text = TestRandom(5).Text(50000);
    TSqueezer writer(nullptr);
    writer.Key = 0x1234ABCD;
    const Bytes locked = CompressToBlock(writer, text, 2);

    TSqueezer reader(nullptr);
    reader.Key = 0x1234ABCD;
    EXPECT_EQ(ExpandBlockBytes(reader, locked), text);
    // A wrong key scrambles the coded bytes differently: the decoder either
    // refuses a table or produces bytes whose sum is wrong; both mean "locked".
    for (int32_t wrong : {0x1234ABCC, 0x0234ABCD, 1, -1}) {
        reader.Key = wrong;
        EXPECT_THROW(ExpandBlockBytes(reader, locked), EInvalidKey) << wrong;
    }
}

TEST(Lh5Blocks, TruncatedStreamDecodesZeroBitsThenFailsTheChecksum) {
    TSqueezer sq(nullptr);
    const Bytes text = TestRandom(6).Text(6000); // one block
    Bytes blockBytes = CompressToBlock(sq, text, 0);
    blockBytes.resize(block::kHeaderSize + (blockBytes.size() - block::kHeaderSize) / 2);
    TMemoryStream src, dst;
    Load(src, blockBytes);
    EXPECT_THROW(sq.ExpandBlock(dst, src), EBadChecksum);
    EXPECT_GE(dst.Size(), 6000) << "decoding goes on from zero bits up to the expanded size";
    const Bytes out = Contents(dst);
    EXPECT_TRUE(std::equal(text.begin(), text.begin() + 1000, out.begin())) << "the intact part is right";
}

TEST(Lh5Blocks, ProgressSeesEveryInputChunk) {
    // The decoder takes bytes only as its 16-bit window needs them, so the
    // engine refills (and reports) once per 8192 coded bytes.
    const Bytes random = TestRandom(8).RandomBytes(40000);
    const Bytes coded = Lh5Code(random);
    ASSERT_GT(coded.size(), 40000u);
    TSqueezer sq(nullptr);
    std::vector<int32_t> seen;
    sq.OnShowProgress = [&](int32_t& p) { seen.push_back(p); };
    TMemoryStream src, dst;
    Load(src, coded);
    int32_t sum = 0;
    sq.CodeStream(dst, src, static_cast<int32_t>(coded.size()), 40000, kLH5, sum, true, false);
    EXPECT_EQ(Contents(dst), random);
    const size_t refills = (coded.size() + 8191) / 8192;
    ASSERT_EQ(seen.size(), refills + 2); // 0, one per refill, closing 100
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen[refills], 100);
}

} // namespace
