// The adaptive model: its initial codes, and the shape it keeps through
// updates and rebuilds.
#include <algorithm>
#include <string>

#include "lzh_test_util.h"

namespace {
using namespace lzh;

// The code of symbol s in the current model, root branch first.
std::string CodeOf(const TSqueezerWorkspace& w, unsigned s) {
    std::string bits;
    for (unsigned k = static_cast<unsigned>(w.Lzh.NodeParent[kLeafMark + s]); k != kRoot;
         k = static_cast<unsigned>(w.Lzh.NodeParent[k]))
        bits.insert(bits.begin(), (k & 1) ? '1' : '0');
    return bits;
}

// Everything both directions rely on: sorted counts with the stop value,
// siblings 2k and 2k + 1 under one parent whose count is their sum, every
// symbol at exactly one leaf, and the root within the limit.
::testing::AssertionResult WellFormed(const TSqueezerWorkspace& w) {
    const uint16_t* freq = w.Lzh.NodeFreq;
    const int16_t* parent = w.Lzh.NodeParent;
    const int16_t* child = w.Lzh.NodeChild;
    if (freq[kNodes] != 0xFFFF) return ::testing::AssertionFailure() << "stop value lost";
    if (parent[kRoot] != 0) return ::testing::AssertionFailure() << "root has a parent";
    if (freq[kRoot] > kRebuildLimit) return ::testing::AssertionFailure() << "root over limit";
    std::vector<int> leafOf(kSymbols, -1);
    for (unsigned n = 0; n < kNodes; ++n) {
        if (n > 0 && freq[n] < freq[n - 1])
            return ::testing::AssertionFailure() << "order broken at node " << n;
        const unsigned c = static_cast<unsigned>(child[n]);
        if (c >= kLeafMark) {
            const unsigned s = c - kLeafMark;
            if (s >= kSymbols || leafOf[s] != -1)
                return ::testing::AssertionFailure() << "bad leaf at node " << n;
            leafOf[s] = static_cast<int>(n);
            if (static_cast<unsigned>(parent[c]) != n)
                return ::testing::AssertionFailure() << "leaf map of symbol " << s;
        } else {
            if ((c & 1) || c + 1 >= n)
                return ::testing::AssertionFailure() << "bad children of node " << n;
            if (freq[n] != freq[c] + freq[c + 1])
                return ::testing::AssertionFailure() << "count of node " << n << " not the sum";
            if (static_cast<unsigned>(parent[c]) != n || static_cast<unsigned>(parent[c + 1]) != n)
                return ::testing::AssertionFailure() << "parents of node " << n;
        }
    }
    return ::testing::AssertionSuccess();
}

struct ModelFixture : ::testing::Test {
    TSqueezer sq{nullptr};
    TSqueezerWorkspace& w = sq.Workspace();
    TLzhTablesGuard tables{w};
    ModelFixture() { LzhStartModel(w); }
};
} // namespace

TEST_F(ModelFixture, InitialCodes) {
    struct Case { unsigned symbol; const char* code; } cases[] = {
        {0, "110001100"}, {0x61, "111101101"}, {256, "10001100"}, {313, "11000101"},
        {263, "10010011"},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeOf(w, c.symbol), c.code) << c.symbol;
    // The 314 leaves pair into 9-bit codes up to 115 and 8-bit codes from 116.
    for (unsigned s = 0; s < kSymbols; ++s) EXPECT_EQ(CodeOf(w, s).size(), s < 116 ? 9u : 8u) << s;
    EXPECT_TRUE(WellFormed(w));
}

TEST_F(ModelFixture, RebuildOfTheInitialModelGivesItBack) {
    // All counts 1: halving rounds up to 1 again, and each new inner node goes
    // after the nodes of equal count, which rebuilds exactly the start tree.
    // Placing it before them would reorder the codes.
    std::vector<std::string> before;
    for (unsigned s = 0; s < kSymbols; ++s) before.push_back(CodeOf(w, s));
    LzhRebuildModel(w);
    for (unsigned s = 0; s < kSymbols; ++s) EXPECT_EQ(CodeOf(w, s), before[s]) << s;
}

TEST_F(ModelFixture, RebuildHalvesEveryCountRoundingUp) {
    TestRandom rnd(3);
    for (int k = 0; k < 5000; ++k) LzhUpdateModel(w, rnd.Next() % 7 == 0 ? rnd.Next() % kSymbols : k % 5);
    std::vector<unsigned> count(kSymbols);
    for (unsigned s = 0; s < kSymbols; ++s)
        count[s] = w.Lzh.NodeFreq[w.Lzh.NodeParent[kLeafMark + s]];
    LzhRebuildModel(w);
    ASSERT_TRUE(WellFormed(w));
    for (unsigned s = 0; s < kSymbols; ++s)
        EXPECT_EQ(w.Lzh.NodeFreq[w.Lzh.NodeParent[kLeafMark + s]], (count[s] + 1) / 2) << s;
}

TEST_F(ModelFixture, StaysWellFormedThroughUpdatesAndRebuilds) {
    // Skewed symbols (odds falling by about the golden ratio, plus a few rare
    // ones) make the deepest trees and long runs of equal counts, the cases
    // the update's search must get right.
    TestRandom rnd(9);
    int rebuilds = 0;
    unsigned deepest = 0;
    for (int k = 0; k < 300000; ++k) {
        unsigned s;
        if (rnd.Next() % 300 == 0) {
            s = rnd.Next() % kSymbols;
        } else {
            unsigned v = 0;
            while (v < 30 && rnd.Next() % 1000 < 560) ++v;
            s = kLiterals + v;
        }
        deepest = std::max<unsigned>(deepest, static_cast<unsigned>(CodeOf(w, s).size()));
        const unsigned rootBefore = w.Lzh.NodeFreq[kRoot];
        LzhUpdateModel(w, s);
        if (w.Lzh.NodeFreq[kRoot] < rootBefore) {
            ++rebuilds;
            ASSERT_TRUE(WellFormed(w)) << "after rebuild " << rebuilds;
        }
        if (k % 997 == 0) {
            ASSERT_TRUE(WellFormed(w)) << "after update " << k;
        }
    }
    EXPECT_TRUE(WellFormed(w));
    EXPECT_GE(rebuilds, 10);
    EXPECT_GT(deepest, 16u); // the encoder's two-piece case does occur
}

TEST_F(ModelFixture, FirstRebuildComesAtUpdate32455) {
    // The root starts at 314 and gains one per update; it reaches 0x8000 after
    // 32454 updates, and the next update rebuilds first.
    for (int k = 0; k < 32454; ++k) LzhUpdateModel(w, 65);
    EXPECT_EQ(w.Lzh.NodeFreq[kRoot], 0x8000);
    LzhUpdateModel(w, 65);
    EXPECT_LT(w.Lzh.NodeFreq[kRoot], 0x4200);
    EXPECT_TRUE(WellFormed(w));
}
