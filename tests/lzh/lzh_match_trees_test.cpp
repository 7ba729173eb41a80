// The encoder's match trees against a brute-force search: after every
// insertion the reported match must be the longest one in the window, and the
// trees must stay ordered with exact prefix lengths through the removals.
#include <cstring>

#include "lzh_test_util.h"
#include "squeezer/lzh/lzh_match_trees.h"

namespace {
using namespace lzh;

class MatchTrees : public ::testing::Test {
protected:
    TSqueezer sq{nullptr};
    TSqueezerWorkspace& w = sq.Workspace();
    TLzhTablesGuard tables{w};
    uint8_t* ring = w.Lzh.Ring;
    unsigned r = kFirstPosition;
    unsigned s = 0;

    // Starts the window as the encoder does, with the first 60 input bytes in
    // the look-ahead.
    void Start(const Bytes& in) {
        LzhInitTrees(w);
        std::memset(ring, kFillByte, kFirstPosition);
        std::memset(ring + kFirstPosition, 0, kRingEntries - kFirstPosition);
        std::memcpy(ring + kFirstPosition, in.data(), kMaxMatch);
        for (unsigned k = 1; k <= kMaxMatch; ++k) LzhInsertPosition(w, r - k);
    }

    // Moves the window one byte, as the encoder does per coded byte.
    void Advance(uint8_t c) {
        LzhRemovePosition(w, s);
        ring[s] = c;
        if (s < kRingMirror) ring[s + kRingSize] = c;
        s = (s + 1) & kRingMask;
        r = (r + 1) & kRingMask;
    }

    unsigned CommonPrefix(unsigned a, unsigned b) const {
        unsigned k = 0;
        while (k < kMaxMatch && ring[a + k] == ring[b + k]) ++k;
        return k;
    }
    bool InATree(unsigned x) const { return static_cast<unsigned>(w.Lzh.TreeParent[x]) != kNil; }

    // The longest match for r among the positions in the trees.
    unsigned LongestInWindow() const {
        unsigned best = 0;
        for (unsigned x = 0; x < kRingSize; ++x)
            if (InATree(x)) best = std::max(best, CommonPrefix(r, x));
        return best >= kMinMatch ? best : 0;
    }

    // Links, key order and prefix lengths of every tree.
    ::testing::AssertionResult TreesAreSound() const {
        // A position's links side by side in TreeRight, a tree's top link in
        // TreeLeft.
        const int16_t* child = w.Lzh.TreeRight;
        const int16_t* top = w.Lzh.TreeLeft;
        const int16_t* parent = w.Lzh.TreeParent;
        for (unsigned x = 0; x < kRingSize; ++x) {
            if (!InATree(x)) continue;
            const unsigned p = static_cast<unsigned>(parent[x]);
            if (p > kFirstRoot + kTrees - 1 || p == kNil)
                return ::testing::AssertionFailure() << "parent of " << x << " out of range";
            const bool isTop = p >= kFirstRoot && static_cast<unsigned>(top[p - kFirstRoot]) == x;
            const bool isRight = p < kNil && static_cast<unsigned>(child[2 * p + 1]) == x;
            const bool isLeft = p < kNil && static_cast<unsigned>(child[2 * p]) == x;
            if (!isTop && !isRight && !isLeft)
                return ::testing::AssertionFailure() << x << " not linked from its parent";
            const unsigned want = p >= kNil ? 1u : CommonPrefix(p, x);
            if (w.Lzh.PrefixLen[x] != want)
                return ::testing::AssertionFailure()
                       << "prefix of " << x << " is " << int{w.Lzh.PrefixLen[x]} << ", not " << want;
            if (p < kNil) {
                const unsigned k = want;
                if (k == kMaxMatch) return ::testing::AssertionFailure() << "equal keys " << x;
                if ((ring[x + k] > ring[p + k]) != isRight)
                    return ::testing::AssertionFailure() << x << " on the wrong side";
            }
        }
        return ::testing::AssertionSuccess();
    }
};
} // namespace

TEST_F(MatchTrees, FindTheLongestMatchAndStaySound) {
    // Text with repeats, random stretches, long runs (60-byte matches that
    // replace older equal keys) and enough bytes to wrap the ring three times.
    TestRandom rnd(21);
    Bytes in = rnd.Text(4000);
    const Bytes noise = rnd.RandomBytes(1500);
    in.insert(in.end(), noise.begin(), noise.end());
    in.insert(in.end(), 700, 'x');
    const Bytes text2 = rnd.Text(3000);
    in.insert(in.end(), text2.begin(), text2.end());
    const Bytes far(in.begin() + 100, in.begin() + 2600);
    in.insert(in.end(), far.begin(), far.end()); // far repeats
    const Bytes text3 = rnd.Text(1000);
    in.insert(in.end(), text3.begin(), text3.end());
    for (int k = 0; k < 300; ++k) in.push_back(static_cast<uint8_t>(k % 3));
    const size_t n = in.size();
    ASSERT_GT(n, 3u * kRingSize);

    Start(in);
    for (size_t i = 0;; ++i) {
        const unsigned want = LongestInWindow();
        LzhInsertPosition(w, r);
        ASSERT_EQ(w.Lzh.MatchLength, want) << "at input byte " << i;
        if (want > 0) {
            const unsigned from = (r - w.Lzh.MatchOffset - 1u) & kRingMask;
            EXPECT_GE(CommonPrefix(r, from), want) << "offset does not match at " << i;
            EXPECT_LE(w.Lzh.MatchOffset, 4035u);
        }
        if (i % 251 == 0) {
            ASSERT_TRUE(TreesAreSound()) << "at input byte " << i;
        }
        if (i + kMaxMatch >= n) break;
        Advance(in[i + kMaxMatch]);
    }
    EXPECT_TRUE(TreesAreSound());
}

TEST_F(MatchTrees, RemovingEveryPositionEmptiesTheTrees) {
    const Bytes in = TestRandom(5).Text(5000);
    Start(in);
    for (size_t i = 0; i + kMaxMatch < in.size(); ++i) {
        LzhInsertPosition(w, r);
        Advance(in[i + kMaxMatch]);
    }
    for (unsigned x = 0; x < kRingSize; ++x) LzhRemovePosition(w, x);
    for (unsigned x = 0; x < kRingSize; ++x) EXPECT_FALSE(InATree(x)) << x;
    for (unsigned t = 0; t < kTrees; ++t) ASSERT_EQ(static_cast<unsigned>(w.Lzh.TreeLeft[t]), kNil) << t;
}
