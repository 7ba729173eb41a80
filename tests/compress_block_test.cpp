// The compress front end: blocks it writes are accepted by ExpandBlock.
#include <gtest/gtest.h>

#include "squeezer/compress_block.h"
#include "test_util.h"

namespace {
// Compresses IN from a fresh memory stream into an empty one and returns the written bytes. The
// destination starts empty, so the BlockSize the front end reports must equal the whole stream's
// size, and every call checks that.
Bytes CompressBytes(TSqueezer& sq, const Bytes& in, uint8_t method, int32_t lock,
                    TCompressResult* result = nullptr) {
    TMemoryStream src, dst;
    Load(src, in);
    TCompressResult r = CompressBlock(sq, dst, src, static_cast<int64_t>(in.size()), method, lock);
    if (result) *result = r;
    EXPECT_EQ(r.BlockSize, dst.Size());
    return Contents(dst);
}

// Expands a whole block from a fresh stream and returns what was written. Exceptions from
// ExpandBlock reach the caller, and the key tests rely on that.
Bytes ExpandBytes(TSqueezer& sq, const Bytes& blockBytes) {
    TMemoryStream src, dst;
    Load(src, blockBytes);
    sq.ExpandBlock(dst, src);
    return Contents(dst);
}
} // namespace

TEST(CompressBlock, WritesTheReferenceRLEBlock) {
    TSqueezer sq(nullptr);
    // 21 header bytes come first: the method id at offset 5, size 4 at 8, checksum 04 01 00 00 at
    // 13 (0x104 = 4 × 0x41) and lock 0 at 17. The body 41 94 04 follows: one literal 41, then an
    // escape whose count 4 adds three more copies.
    EXPECT_EQ(ToHex(CompressBytes(sq, Hex("41 41 41 41"), block::kRLE, 0)),
              "51 52 41 58 1A 52 4C 45 04 00 00 00 00 04 01 00 00 00 00 00 00 41 94 04");
}

TEST(CompressBlock, EmptyInputGivesAnEmptyBlock) {
    TSqueezer sq(nullptr);
    EXPECT_TRUE(CompressBytes(sq, {}, block::kRLE, 0).empty());
    EXPECT_TRUE(ExpandBytes(sq, {}).empty());
}

TEST(CompressBlock, FallsBackToStoredWhenTheMethodDoesNotSaveSpace) {
    TSqueezer sq(nullptr);
    // 20000 random bytes: RLE flushes 8192-byte pieces before it runs out of room,
    // and those must not stay in front of the stored block.
    const Bytes in = TestRandom(11).RandomBytes(20000);
    TMemoryStream dst;
    Load(dst, Hex("EE EE")); // something already in the stream stays
    dst.SetPosition(2);
    TMemoryStream src;
    Load(src, in);
    // The block replaces the failed RLE attempt from position 2 onward: the 2 old bytes, a 21-byte
    // header, then the 20000 input bytes stored as they are.
    TCompressResult r = CompressBlock(sq, dst, src, 20000, block::kRLE, 0);
    EXPECT_EQ(r.MethodIndex, block::kStored);
    EXPECT_EQ(dst.Size(), 2 + 21 + 20000);
    Bytes all = Contents(dst);
    // The method id follows five header bytes, so with the two old bytes in front it sits at
    // offsets 7 to 9.
    EXPECT_EQ(std::string(all.begin() + 7, all.begin() + 10), "NON");
    dst.SetPosition(2);
    TMemoryStream out;
    sq.ExpandBlock(out, dst);
    EXPECT_EQ(Contents(out), in);
}

TEST(CompressBlock, RoundTripsWithEveryLockMode) {
    TestRandom rnd(4);
    const std::vector<Bytes> inputs = {Hex("00"), Repeat(0x94, 50), Repeat('A', 10000),
                                       rnd.Text(30000), rnd.RandomBytes(3000)};
    // Locks 1 and 2 are paired only with a non-zero key, since a lock without a key is refused.
    // Key -1 has all four bytes FF.
    struct Mode { int32_t key, lock; } modes[] = {{0, 0}, {0, -1}, {0x12345678, 0}, {0x12345678, 1},
                                                 {0x12345678, 2}, {-1, 2}};
    for (uint8_t method : {block::kStored, block::kRLE}) {
        for (const auto& m : modes) {
            for (const auto& in : inputs) {
                TSqueezer sq(nullptr);
                sq.Key = m.key;
                const Bytes blk = CompressBytes(sq, in, method, m.lock);
                EXPECT_EQ(sq.Key, m.key); // the front end restores the key
                EXPECT_EQ(ExpandBytes(sq, blk), in) << int(method) << " lock " << m.lock;
            }
        }
    }
}

TEST(CompressBlock, WrongKeyOnALockedBlockIsRefused) {
    TSqueezer sq(nullptr);
    sq.Key = 1111;
    const Bytes blk = CompressBytes(sq, Repeat('z', 500), block::kRLE, 2);
    sq.Key = 2222;
    EXPECT_THROW(ExpandBytes(sq, blk), EInvalidKey);
    sq.Key = 0;
    EXPECT_THROW(ExpandBytes(sq, blk), EInvalidKey);
}

TEST(CompressBlock, RefusesWhatCannotBeExpanded) {
    TSqueezer sq(nullptr);
    EXPECT_THROW(CompressBytes(sq, Hex("01"), block::kRLE, 1), ECompressArgument); // lock, no key
    EXPECT_THROW(CompressBytes(sq, Hex("01"), block::kCustom, 0), ECompressArgument);
}

TEST(CompressBlock, AbortIsAFailureAndLeavesNoBlock) {
    TSqueezer sq(nullptr);
    sq.OnShowProgress = [](int32_t& p) { if (p > 0 && p < 100) p = -1; };
    TMemoryStream src, dst;
    Load(src, Repeat('q', 30000));
    EXPECT_THROW(CompressBlock(sq, dst, src, 30000, block::kRLE, 0), EAbort);
    EXPECT_EQ(dst.Size(), 0);
}
