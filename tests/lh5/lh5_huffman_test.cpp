// The encoder's length-limited Huffman construction, checked against the
// decoder's table builder: whatever the frequencies, the lengths must form a
// complete code of at most 16 bits that the decoder accepts.
#include "lh5_test_util.h"

#include <numeric>

#include "squeezer/lh5/lh5_decode.h"
#include "squeezer/lh5/lh5_huffman.h"
#include "squeezer/lh5/lh5_tables.h"

namespace {

class Lh5Huffman : public ::testing::Test {
protected:
    void SetUp() override { AllocLh5Tables(sq_.Workspace(), true); }
    void TearDown() override { FreeLh5Tables(sq_.Workspace()); }
    TLh5State& S() { return sq_.Workspace().Lh5; }

    // Builds the code and checks the lengths; returns the root.
    unsigned Build(std::vector<uint16_t> freq) {
        const unsigned n = static_cast<unsigned>(freq.size());
        freq.resize(2 * n);
        lengths_.assign(n, 0xEE);
        codes_.assign(n + 1, 0);
        const unsigned root = BuildHuffmanTree(S(), n, freq.data(), lengths_.data(), codes_.data());
        uint32_t kraft = 0;
        // A real code gives every used symbol a length; a degenerate one none.
        for (unsigned i = 0; i < n; ++i) {
            EXPECT_LE(lengths_[i], 16) << "symbol " << i;
            EXPECT_EQ(lengths_[i] == 0, root < n || freq[i] == 0) << "symbol " << i;
            if (lengths_[i]) kraft += 1u << (16 - lengths_[i]);
        }
        if (root >= n) {
            EXPECT_EQ(kraft, 65536u) << "a complete code";
        }
        return root;
    }

    TSqueezer sq_{nullptr};
    std::vector<uint8_t> lengths_;
    std::vector<uint16_t> codes_;
};

TEST_F(Lh5Huffman, DeepTreesAreFoldedTo16BitsAndStayComplete) {
    // Fibonacci frequencies give a tree 21 levels deep (22 symbols, whose
    // total still fits the 16-bit counts of a block).
    std::vector<uint16_t> freq(510, 0);
    uint32_t f0 = 1, f1 = 1;
    for (unsigned k = 0; k < 22; ++k) {
        freq[k * 20] = static_cast<uint16_t>(f0);
        const uint32_t f2 = f0 + f1;
        f0 = f1;
        f1 = f2;
    }
    const unsigned root = Build(freq);
    EXPECT_GE(root, 510u);
    EXPECT_EQ(*std::max_element(lengths_.begin(), lengths_.end()), 16);
    // More frequent symbols never get longer codes.
    for (unsigned a = 0; a < 22; ++a)
        for (unsigned b = 0; b < 22; ++b)
            if (freq[a * 20] > freq[b * 20]) {
                EXPECT_LE(lengths_[a * 20], lengths_[b * 20]);
            }
    // The decoder accepts the lengths (complete, at most 16) ...
    std::vector<uint16_t> lookup(4097);
    EXPECT_NO_THROW(BuildDecodeTable(S(), 510, lengths_.data(), 12, lookup.data()));
    // ... and the code words are the canonical ones: shorter first, equal
    // lengths in symbol order, each the previous plus one.
    std::vector<unsigned> order;
    for (unsigned i = 0; i < 510; ++i)
        if (lengths_[i]) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](unsigned a, unsigned b) { return lengths_[a] < lengths_[b]; });
    uint32_t expect = 0;
    for (unsigned s : order) {
        EXPECT_EQ(codes_[s], expect) << "symbol " << s;
        expect += 1u << (16 - lengths_[s]);
    }
}

TEST_F(Lh5Huffman, EqualAndRandomFrequencies) {
    std::vector<uint16_t> equal(19, 7);
    Build(equal);
    for (unsigned i = 0; i < 19; ++i) EXPECT_TRUE(lengths_[i] == 4 || lengths_[i] == 5);
    TestRandom rng(4);
    for (int round = 0; round < 50; ++round) {
        std::vector<uint16_t> freq(510);
        uint32_t total = 0;
        for (auto& f : freq) {
            f = rng.Next() % 3 == 0 ? 0 : static_cast<uint16_t>(1 + rng.Next() % (1 + rng.Next() % 2000));
            total += f;
        }
        if (total > 65535) continue; // a block never holds more items than 16 bits count
        Build(freq);
    }
}

TEST_F(Lh5Huffman, FewerThanTwoSymbolsGiveADegenerateRoot) {
    std::vector<uint16_t> none(14, 0);
    EXPECT_EQ(Build(none), 0u);
    std::vector<uint16_t> one(14, 0);
    one[9] = 40;
    EXPECT_EQ(Build(one), 9u);
    EXPECT_EQ(codes_[9], 0);
    EXPECT_EQ(std::accumulate(lengths_.begin(), lengths_.end(), 0), 0);
    std::vector<uint16_t> two(14, 0);
    two[3] = 1;
    two[12] = 1000;
    EXPECT_GE(Build(two), 14u);
    EXPECT_EQ(lengths_[3], 1);
    EXPECT_EQ(lengths_[12], 1);
}

} // namespace
