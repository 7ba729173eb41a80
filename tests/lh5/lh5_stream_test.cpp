// Hand-made -lh5- streams: the corners of the format the encoder never
// writes, and every stream the decoder refuses.
#include "lh5_test_util.h"

namespace {

// Block heads used below. A bit-length code of four 2-bit codes: symbol 0
// (one zero length) = 00, 1 (short zero run) = 01, 2 (long zero run) = 10,
// 3 (length 1) = 11.
BitWriter& FourTwoBitLengthCode(BitWriter& w) {
    return w.Bits(5, 4).Bits(3, 2).Bits(3, 2).Bits(3, 2).Bits(2, 0).Bits(3, 2);
}

// Count, then a character code with 'A' = 0 and the match of length 6
// (symbol 259) = 1, then a degenerate offset code of the given slot.
BitWriter TwoSymbolBlock(unsigned count, unsigned offsetSlot) {
    BitWriter w;
    w.Bits(16, count);
    FourTwoBitLengthCode(w);
    w.Bits(9, 260);                 // character lengths 0..259
    w.Code("10").Bits(9, 65 - 20);  // zeros for 0..64
    w.Code("11");                   // 'A': length 1
    w.Code("10").Bits(9, 193 - 20); // zeros for 66..258
    w.Code("11");                   // 259: length 1
    w.Bits(4, 0).Bits(4, offsetSlot);
    return w;
}

BitWriter DegenerateBlock(unsigned count, unsigned symbol) {
    BitWriter w;
    w.Bits(16, count).Bits(5, 0).Bits(5, 0).Bits(9, 0).Bits(9, symbol).Bits(4, 0).Bits(4, 0);
    return w;
}

TEST(Lh5Stream, DegenerateCodesTakeNoBitsPerSymbol) {
    EXPECT_EQ(Lh5Decode(DegenerateBlock(5, 'x').Done(), 5), Repeat('x', 5));
}

TEST(Lh5Stream, CountZeroMeans65536Symbols) {
    BitWriter w = DegenerateBlock(0, 'a');
    w.Bits(16, 3).Bits(5, 0).Bits(5, 0).Bits(9, 0).Bits(9, 'b').Bits(4, 0).Bits(4, 0);
    Bytes expected = Repeat('a', 65536);
    expected.insert(expected.end(), 3, 'b');
    EXPECT_EQ(Lh5Decode(w.Done(), 65539), expected);
}

TEST(Lh5Stream, MatchesBeforeTheStartCopySpacesAndOffsetZeroRepeats) {
    // 'A', then a match of 6 at offset 100: 101 bytes back lies before the
    // data, where the window holds spaces.
    BitWriter far = TwoSymbolBlock(2, 7);
    far.Code("0").Code("1").Bits(6, 100 - 64);
    EXPECT_EQ(Lh5Decode(far.Done(), 7), Hex("41 20 20 20 20 20 20"));
    // Offset 0 is the previous byte: a run.
    BitWriter near = TwoSymbolBlock(2, 0);
    near.Code("0").Code("1");
    EXPECT_EQ(Lh5Decode(near.Done(), 7), Repeat('A', 7));
}

TEST(Lh5Stream, TheLastMatchIsCopiedWholePastTheExpandedSize) {
    BitWriter w = TwoSymbolBlock(2, 0);
    w.Code("0").Code("1");
    EXPECT_EQ(Lh5Decode(w.Done(), 3), Repeat('A', 7));
}

TEST(Lh5Stream, ZeroRunAfterTheThirdBitLength) {
    // Bit-length code: symbol 0 = "0" and symbol 5 (length 3) = "1"; lengths
    // 1, 0, 0, then a 2-bit run of 2 zeros (symbols 3 and 4), then 1.
    BitWriter w;
    w.Bits(16, 2).Bits(5, 6).Bits(3, 1).Bits(3, 0).Bits(3, 0).Bits(2, 2).Bits(3, 1);
    w.Bits(9, 8).Code("11111111"); // characters 0..7, length 3 each
    w.Bits(4, 0).Bits(4, 0);
    w.Code("010").Code("111");
    EXPECT_EQ(Lh5Decode(w.Done(), 2), Hex("02 07"));
}

TEST(Lh5Stream, EndOfInputReadsZeroBits) {
    // After the head only zero bits: each is the all-zero code word, 'A'.
    EXPECT_EQ(Lh5Decode(TwoSymbolBlock(4, 0).Done(), 4), Repeat('A', 4));
    // A block head read entirely from zero bits: count 65536 of literal 0.
    EXPECT_EQ(Lh5Decode(DegenerateBlock(1, 'q').Done(), 5), Hex("71 00 00 00 00"));
}

TEST(Lh5Stream, SizeZeroReadsNothingAndANegativeSizeWritesNothing) {
    TSqueezer sq(nullptr);
    TMemoryStream src, dst;
    Load(src, DegenerateBlock(5, 'x').Done());
    int32_t sum = -1;
    EXPECT_EQ(sq.CodeStream(dst, src, 10, 0, kLH5, sum, true, false), 0);
    EXPECT_EQ(src.Position(), 0) << "no byte read for size 0";
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(sq.CodeStream(dst, src, 10, -5, kLH5, sum, true, false), 0);
    EXPECT_EQ(dst.Size(), 0);
}

TEST(Lh5Stream, RefusedStreams) {
    auto head = [](unsigned count = 1) { BitWriter w; w.Bits(16, count); return w; };
    auto degeneratePt = [&]() { BitWriter w = head(); w.Bits(5, 0).Bits(5, 0); return w; };
    auto withChars = [&]() { BitWriter w = degeneratePt(); w.Bits(9, 0).Bits(9, 'A'); return w; };
    auto withPtCode = [&]() { BitWriter w = head(); FourTwoBitLengthCode(w); return w; };
    struct Case { const char* what; BitWriter stream; } cases[] = {
        // Bit-length list (5-bit count, 19 symbols).
        {"count 20 > 19", head().Bits(5, 20)},
        {"count 31", head().Bits(5, 31)},
        {"length 17", head().Bits(5, 1).Bits(3, 7).Bits(10, 0x3FF).Bits(1, 0)},
        {"length run fills the window", head().Bits(5, 1).Bits(3, 7).Bits(16, 0xFFFF)},
        {"degenerate symbol 19", head().Bits(5, 0).Bits(5, 19)},
        {"degenerate symbol 31", head().Bits(5, 0).Bits(5, 31)},
        {"all zero, count 3", head().Bits(5, 3).Bits(9, 0).Bits(2, 0)},
        {"incomplete", head().Bits(5, 1).Bits(3, 1)},
        {"four of length 1 (sum wraps to 0)", head().Bits(5, 4).Bits(9, 0b001001001).Bits(2, 0).Bits(3, 1)},
        // Character list (9-bit count, 510 symbols).
        {"char count 511", withPtCode().Bits(9, 511)},
        {"degenerate char 510", degeneratePt().Bits(9, 0).Bits(9, 510)},
        {"degenerate char 511", degeneratePt().Bits(9, 0).Bits(9, 511)},
        {"zero run past 509", withPtCode().Bits(9, 510).Code("10").Bits(9, 511)},
        {"zero run to symbol 510", withPtCode().Bits(9, 510).Code("11").Code("10").Bits(9, 510 - 20)},
        {"all-zero char list", withPtCode().Bits(9, 5).Code("0000000000")},
        {"four chars of length 1", withPtCode().Bits(9, 4).Code("11111111")},
        // Offset-slot list (4-bit count, 14 symbols, no zero run).
        {"offset count 15", withChars().Bits(4, 15)},
        {"degenerate slot 14", withChars().Bits(4, 0).Bits(4, 14)},
        {"degenerate slot 15", withChars().Bits(4, 0).Bits(4, 15)},
        {"all-zero offset list", withChars().Bits(4, 2).Bits(6, 0)},
        {"four slots of length 1", withChars().Bits(4, 4).Bits(12, 0b001001001001)},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Lh5Refusal(c.stream.Done(), 100), "Bad decode table in archive!") << c.what;
    }
}

TEST(Lh5Stream, ARefusalInALockedBlockBecomesInvalidKey) {
    // Through the component: lock mode 1 with a key, the coded bytes as
    // they are; a refused table is taken for a wrong key.
    BitWriter w;
    w.Bits(16, 1).Bits(5, 20);
    Bytes blockBytes(block::kHeaderSize);
    std::copy(block::kMagic.begin(), block::kMagic.end(), blockBytes.begin());
    std::copy_n("LH5", 3, blockBytes.begin() + block::kOffMethodID);
    block::PutLE32(blockBytes.data() + block::kOffExpandedSize, 10);
    block::PutLE32(blockBytes.data() + block::kOffLockMode, 1);
    const Bytes coded = w.Done();
    blockBytes.insert(blockBytes.end(), coded.begin(), coded.end());
    TSqueezer sq(nullptr);
    sq.Key = 7;
    TMemoryStream src, dst;
    Load(src, blockBytes);
    EXPECT_THROW(sq.ExpandBlock(dst, src), EInvalidKey);
    block::PutLE32(blockBytes.data() + block::kOffLockMode, 0);
    Load(src, blockBytes);
    EXPECT_THROW(sq.ExpandBlock(dst, src), ELZHBadDecodeTable);
}

TEST(Lh5Stream, ArbitraryBytesDecodeOrAreRefusedNothingElse) {
    // Garbage and single-bit damage to a real stream: the decoder either
    // produces the asked size or refuses a table. (The sanitizer build is
    // what shows that nothing is read or written outside a table.)
    TestRandom rng(99);
    std::vector<Bytes> streams;
    for (int i = 0; i < 300; ++i) streams.push_back(rng.RandomBytes(1 + rng.Next() % 300));
    const Bytes good = Lh5Code(rng.Text(20000));
    for (int i = 0; i < 300; ++i) {
        Bytes damaged = good;
        damaged[rng.Next() % 200] ^= static_cast<uint8_t>(1u << (rng.Next() % 8));
        streams.push_back(damaged);
    }
    int refused = 0;
    for (const Bytes& s : streams) {
        try {
            EXPECT_GE(Lh5Decode(s, 20000).size(), 20000u);
        } catch (const ELZHBadDecodeTable&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

} // namespace
