// ExpandBlock and its decision table, driven from hand-made blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "squeezer/squeezer.h"
#include "test_util.h"

namespace {
// Builds the 21-byte header as ExpandBlock reads it: the first five magic bytes, the 3-byte method
// id at 5, little-endian size at 8, the archive byte at 12, checksum at 13 and lock at 17.
Bytes Header(const char* id, int32_t size, uint8_t archive, int32_t checksum, int32_t lock) {
    Bytes h(block::kHeaderSize);
    std::memcpy(h.data(), block::kMagic.data(), 5);
    std::memcpy(h.data() + 5, id, 3);
    block::PutLE32(h.data() + 8, size);
    h[12] = archive;
    block::PutLE32(h.data() + 13, checksum);
    block::PutLE32(h.data() + 17, lock);
    return h;
}

// Appends the coded bytes unchanged after the header; lock and archive default to 0.
Bytes Block(const char* id, const Bytes& coded, int32_t size, int32_t checksum, int32_t lock = 0,
            uint8_t archive = 0) {
    Bytes b = Header(id, size, archive, checksum, lock);
    b.insert(b.end(), coded.begin(), coded.end());
    return b;
}

// Byte sum modulo 2^32, the same wrapping rule as the engine's sums, cast to int32 for the header
// field.
int32_t Sum(const Bytes& b) {
    uint32_t s = 0;
    for (uint8_t x : b) s += x;
    return static_cast<int32_t>(s);
}

// Expands SRC and returns what the local memory stream received; exceptions pass through.
Bytes Expand(TSqueezer& sq, const Bytes& src, TStream* dest = nullptr) {
    TMemoryStream in, out;
    Load(in, src);
    sq.ExpandBlock(dest ? *dest : out, in);
    return Contents(out);
}

// Returns the message of an E thrown by the expansion, or a marker string so a missing throw shows
// up in the comparison. Other exception types escape.
template <class E>
std::string MessageOf(TSqueezer& sq, const Bytes& src) {
    try {
        Expand(sq, src);
    } catch (const E& e) {
        return e.Message;
    }
    return "(no exception)";
}
} // namespace

TEST(ExpandBlock, ShortSourcesAreDataNotHeaders) {
    TSqueezer sq(nullptr);
    const Bytes header21 = Header("RLE", 0, 0, 1234, 0);
    // A source of exactly 21 bytes is copied as data, even when it is a well-formed header.
    EXPECT_EQ(Expand(sq, header21), header21);
    EXPECT_EQ(Expand(sq, {}), Bytes{});
    std::vector<int32_t> seen;
    sq.OnShowProgress = [&](int32_t& p) { seen.push_back(p); };
    EXPECT_EQ(Expand(sq, {}), Bytes{});
    // Even an empty source gets the opening 0 and closing 100 reports.
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 100}));
}

TEST(ExpandBlock, SourceWithoutMagicIsCopiedUnchanged) {
    TSqueezer sq(nullptr);
    Bytes raw = TestRandom(3).Text(5000);
    EXPECT_EQ(Expand(sq, raw), raw);
    // ElapsedTicks is seeded with -5, and a source that is only copied must leave it untouched.
    sq.ElapsedTicks = -5;
    EXPECT_EQ(Expand(sq, Bytes(22, 'x')), Bytes(22, 'x'));
    EXPECT_EQ(sq.ElapsedTicks, -5); // no verified expansion ran
}

TEST(ExpandBlock, HeaderErrorsComeBeforeAnyOutput) {
    TSqueezer sq(nullptr);
    struct Case { Bytes block; std::string message; } cases[] = {
        {Block("XYZ", Hex("00"), 1, 0, 0, 1),
         "Expand can't handle caMulti archive type in compressed header"},
        {Block("rle", Hex("00"), 1, 0), "Unrecognized compression method: \"rle\" in header"},
        {Block("AB\x01", Hex("00"), 1, 0),
         std::string("Unrecognized compression method: \"AB\x01\" in header")},
        {Block("RLE", Hex("41"), 1, 0x41, 2), "File locked -- valid key required"},
    };
    for (const auto& c : cases) {
        TMemoryStream in, out;
        Load(in, c.block);
        try {
            sq.ExpandBlock(out, in);
            ADD_FAILURE() << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.message);
        }
        // Each error is raised after exactly the 21 header bytes are read and before any body
        // byte. The cases are a non-zero archive byte, an id that differs only by case, an id
        // holding a control byte, and lock 2 with key 0.
        EXPECT_EQ(in.Position(), 21);
    }
}

TEST(ExpandBlock, DecisionTable) {
    const Bytes data = Hex("41 41 41 41");
    const Bytes rle = Hex("41 94 04");
    const int32_t sum = Sum(data);
    // A NON block with checksum 0 skips the check, but other NON sums are checked. An RLE block
    // with checksum 0 is still checked, and lock -1 counts as unlocked. Under lock 1 with key 77,
    // both the plain sum and sum + 77 pass, and any other sum is a key error rather than a
    // checksum error.
    struct Case {
        const char* name;
        Bytes block;
        int32_t key;
        const char* error; // nullptr = accepted
    } cases[] = {
        {"plain sum", Block("RLE", rle, 4, sum), 0, nullptr},
        {"bad sum", Block("RLE", rle, 4, sum + 1), 0, "Bad checksum during expansion -- data may be invalid"},
        {"NON with checksum 0", Block("NON", data, 4, 0), 0, nullptr},
        {"NON with wrong sum", Block("NON", data, 4, 5), 0, "Bad checksum during expansion -- data may be invalid"},
        {"RLE with checksum 0 is checked", Block("RLE", rle, 4, 0), 0, "Bad checksum during expansion -- data may be invalid"},
        {"lock -1 is unlocked", Block("RLE", rle, 4, sum + 1, -1), 0, "Bad checksum during expansion -- data may be invalid"},
        {"lock 1 without key", Block("RLE", rle, 4, sum, 1), 0, "File locked -- valid key required"},
        {"lock 1 plain sum", Block("RLE", rle, 4, sum, 1), 77, nullptr},
        {"lock 1 key plus sum", Block("RLE", rle, 4, sum + 77, 1), 77, nullptr},
        {"lock 1 other sum", Block("RLE", rle, 4, sum + 78, 1), 77, "File locked -- valid key required"},
    };
    for (const auto& c : cases) {
        TSqueezer sq(nullptr);
        sq.Key = c.key;
        TMemoryStream in, out;
        Load(in, c.block);
        try {
            sq.ExpandBlock(out, in);
            EXPECT_EQ(c.error, nullptr) << c.name;
            EXPECT_EQ(Contents(out), data) << c.name;
        } catch (const Exception& e) {
            // An exception where none was due ends the whole test at once.
            ASSERT_NE(c.error, nullptr) << c.name << ": " << e.Message;
            EXPECT_EQ(e.Message, c.error) << c.name;
        }
    }
}

TEST(ExpandBlock, LockMode2UnscramblesWithTheKey) {
    const Bytes data = Hex("41 41 41 41");
    Bytes coded = Hex("41 94 04");
    const int32_t key = 0x00000100;
    coded[1] ^= 0x01; // second coded byte meets key byte 1
    TSqueezer sq(nullptr);
    sq.Key = key;
    // Key 0x100 has bytes 00 01 00 00 in use order, so only the escape byte is altered. Lock 2
    // makes expansion unscramble the body before decoding, and the checksum is compared against
    // the plain 0x104.
    EXPECT_EQ(Expand(sq, Block("RLE", coded, 4, Sum(data), 2)), data);
}

TEST(ExpandBlock, MemoryDestinationIsGrownOnceAndNeverShrunk) {
    TSqueezer sq(nullptr);
    TMemoryStream out;
    Load(out, Hex("01 02 03"));
    out.SetPosition(1);
    // A negative size from a damaged header must not cut what the stream holds.
    const Bytes block = Block("NON", Hex("AA BB"), -100, 0);
    TMemoryStream in;
    Load(in, block);
    sq.ExpandBlock(out, in);
    // The two bytes overwrite from position 1, and the stream keeps its length of 3: the negative
    // size neither grew nor cut it.
    EXPECT_EQ(ToHex(Contents(out)), "01 AA BB");

    // A size that memory cannot hold is the platform's out-of-memory failure.
    const int64_t saved = TMemoryStream::MaxCapacity;
    // Lowering the ceiling to 1 MiB makes growth by 0x7FFFFFF0 bytes impossible.
    TMemoryStream::MaxCapacity = 1 << 20;
    Load(in, Block("NON", Hex("AA BB"), 0x7FFFFFF0, 0));
    TMemoryStream out2;
    EXPECT_THROW(sq.ExpandBlock(out2, in), EOutOfMemory);
    TMemoryStream::MaxCapacity = saved;
}

TEST(ExpandBlock, CustomMethodThroughEvents) {
    TSqueezer sq(nullptr);
    std::string seenId;
    // Only ZZ1 is recognized through the event. The handler copies the two body bytes and reports
    // their sum, 0x30.
    sq.OnRecognize = [](const std::string& id, bool& ok) { ok = (id == "ZZ1"); };
    sq.OnExpand = [&](TStream& dest, TStream& source, int32_t srcSize, int32_t destSize,
                      const std::string& id, int32_t& checksum) {
        seenId = id;
        // srcSize is the body length after the 21-byte header, and destSize is the header's
        // expanded size.
        EXPECT_EQ(srcSize, 2);
        EXPECT_EQ(destSize, 9);
        uint8_t b[2];
        source.ReadBuffer(b, 2);
        dest.WriteBuffer(b, 2);
        checksum = b[0] + b[1];
    };
    // The memory destination was grown by the header's size before the handler ran.
    EXPECT_EQ(ToHex(Expand(sq, Block("ZZ1", Hex("10 20"), 9, 0x30))), "10 20 00 00 00 00 00 00 00");
    EXPECT_EQ(seenId, "ZZ1");
    // CUS is accepted even though OnRecognize answers no for it; the header's 0x31 then fails the
    // checksum.
    EXPECT_EQ(MessageOf<EBadChecksum>(sq, Block("CUS", Hex("10 20"), 9, 0x31)),
              "Bad checksum during expansion -- data may be invalid");
    EXPECT_EQ(MessageOf<EUnrecognizedCompressionMethod>(sq, Block("ZZ2", Hex("10"), 1, 0)),
              "Unrecognized compression method: \"ZZ2\" in header");
    // Without a handler a custom block writes nothing and sums to 0.
    TSqueezer bare(nullptr);
    // The destination grows by the header size to 00 00, and the zero sum matches the header's 0.
    EXPECT_EQ(ToHex(Expand(bare, Block("CUS", Hex("10 20"), 2, 0))), "00 00");
}

TEST(ExpandBlock, AbortAtTheStartIsJudgedWithAZeroSum) {
    TSqueezer sq(nullptr);
    sq.OnShowProgress = [](int32_t& p) { if (p == 0) p = -1; };
    // The abort at the first report leaves the sum at 0, which fails against 0x104. Under lock 1
    // with key 5, the same 0 matches neither 0x104 nor 0x109, so the result is a key error.
    EXPECT_EQ(MessageOf<EBadChecksum>(sq, Block("RLE", Hex("41 94 04"), 4, 0x104)),
              "Bad checksum during expansion -- data may be invalid");
    sq.Key = 5;
    EXPECT_EQ(MessageOf<EInvalidKey>(sq, Block("RLE", Hex("41 94 04"), 4, 0x104, 1)),
              "File locked -- valid key required");
}

TEST(Squeezer, TargetPathWriterAndInitialState) {
    TComponent owner(nullptr);
    auto* sq = new TSqueezer(&owner); // freed with its owner
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(sq->Key, 0);
    EXPECT_FALSE(sq->MakeDirectories);
    EXPECT_FALSE(sq->OnExpand);
    struct Case { const char* in; const char* out; } cases[] = {
        {"c:\\tmp", "c:\\tmp\\"}, {"c:\\tmp\\", "c:\\tmp\\"}, {"", ""}};
    // TargetPath gains a trailing backslash when it lacks one, and an empty path stays empty.
    for (const auto& c : cases) {
        sq->SetTargetPath(c.in);
        EXPECT_EQ(sq->TargetPath(), c.out);
    }
}
