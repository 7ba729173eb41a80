// The LZH encoder's match trees (see lzh_match_trees.h for the structure).
#include "squeezer/lzh/lzh_match_trees.h"

#include <bit>
#include <cstring>

#include "squeezer/lzh/lzh_constants.h"
#include "squeezer/workspace.h"

namespace {
using namespace lzh;

// The first k >= from (below 60) at which the keys at a and b differ, or 60.
// Eight bytes at a time: keys that agree, agree in long stretches.
inline unsigned FirstDifference(const uint8_t* a, const uint8_t* b, unsigned from) {
    unsigned k = from;
    if constexpr (std::endian::native == std::endian::little) {
        for (; k + 8 <= kMaxMatch; k += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + k, 8);
            std::memcpy(&y, b + k, 8);
            if (x != y) return k + static_cast<unsigned>(std::countr_zero(x ^ y)) / 8;
        }
    }
    while (k < kMaxMatch && a[k] == b[k]) ++k;
    return k;
}

// The root of the tree that holds key.
inline unsigned RootOf(const uint8_t* key) {
    unsigned h = key[1] ^ key[2];
    h ^= h >> 4;
    return kFirstRoot + key[0] + ((h & 15u) << 8);
}

// The link of p's parent that holds p (always the right one for a root).
inline int16_t& LinkTo(TLzhState& t, unsigned parent, unsigned p) {
    int16_t& right = t.TreeRight[parent];
    return static_cast<unsigned>(right) == p ? right : t.TreeLeft[parent];
}
} // namespace

void LzhInitTrees(TSqueezerWorkspace& w) {
    int16_t* const right = w.Lzh.TreeRight;
    int16_t* const parent = w.Lzh.TreeParent;
    for (unsigned i = kFirstRoot; i < kFirstRoot + kTrees; ++i) right[i] = kNil;
    for (unsigned i = 0; i < kRingSize; ++i) parent[i] = kNil;
}

void LzhInsertPosition(TSqueezerWorkspace& w, unsigned r) {
    TLzhState& t = w.Lzh;
    const uint8_t* const ring = t.Ring;
    int16_t* const left = t.TreeLeft;
    int16_t* const right = t.TreeRight;
    int16_t* const parent = t.TreeParent;
    uint8_t* const prefix = t.PrefixLen;
    const uint8_t* const key = ring + r;

    left[r] = right[r] = kNil;
    unsigned p = RootOf(key);
    bool greater = true; // r's key above p's: the side to step down (a root's is the right)
    unsigned i = 1;      // leading bytes r is known to share with p
    // The best match so far as one number, so that keeping it takes no
    // branch: the length above, and below it the offset subtracted from
    // 0xFFFF, so that the greater number is the longer match or, for equal
    // lengths, the smaller offset. Lengths below 3 count as no match at the
    // end.
    uint32_t best = 0;
    for (;;) {
        // Step down; at an empty link r becomes a leaf there. (The side is
        // picked as a table, not as a branch: it is a coin toss.)
        int16_t* const side = greater ? right : left;
        const unsigned next = static_cast<unsigned>(side[p]);
        if (next == kNil) {
            side[p] = static_cast<int16_t>(r);
            parent[r] = static_cast<int16_t>(p);
            prefix[r] = static_cast<uint8_t>(i);
            break;
        }
        p = next;
        const unsigned j = prefix[p]; // p's shared bytes with the node above
        if (i == j) {
            // r and p agree with the node above equally far: only a
            // comparison tells how far they agree with each other. At 60
            // the bytes read are past both keys but inside the ring's copy;
            // the walk stops there.
            i = FirstDifference(key, ring + p, i);
            greater = key[i] > ring[p + i];
        } else {
            // Otherwise they agree as far as the shorter of the two and
            // differ right there, so the side follows without reading a
            // byte. If r's agreement is the shorter, p's byte there is the
            // node above's, and r stays on the side it took. If p's is, r's
            // byte there is the node above's, and p's lies beyond it on the
            // side r took: r turns the other way.
            greater = i < j ? greater : !greater;
            i = i < j ? i : j;
        }
        const uint32_t offset = ((r - p) & kRingMask) - 1;
        const uint32_t here = (i << 16) | (0xFFFFu - offset);
        best = here > best ? here : best;
        if (i == kMaxMatch) break;
    }
    const unsigned matchLength = best >> 16;
    if (matchLength >= kMinMatch) {
        t.MatchLength = static_cast<uint16_t>(matchLength);
        t.MatchOffset = static_cast<uint16_t>(0xFFFFu - (best & 0xFFFFu));
    } else {
        t.MatchLength = 0;
    }
    if (matchLength < kMaxMatch) return;

    // p's key equals r's in all 60 bytes: r takes p's place, so the tree
    // keeps one position per key, the newest.
    const unsigned up = static_cast<unsigned>(parent[p]);
    prefix[r] = prefix[p];
    parent[r] = static_cast<int16_t>(up);
    left[r] = left[p];
    right[r] = right[p];
    parent[left[p]] = static_cast<int16_t>(r);  // kNil writes the scratch slot
    parent[right[p]] = static_cast<int16_t>(r);
    LinkTo(t, up, p) = static_cast<int16_t>(r);
    parent[p] = kNil;
}

void LzhMeasurePrefix(TSqueezerWorkspace& w, unsigned n, unsigned p, unsigned q) {
    uint8_t* const prefix = w.Lzh.PrefixLen;
    if (p >= kNil) {
        prefix[q] = 1; // below a root: only the first byte is known shared
        return;
    }
    prefix[q] = static_cast<uint8_t>(FirstDifference(w.Lzh.Ring + p, w.Lzh.Ring + q, n));
}

void LzhRelinkPrefix(TSqueezerWorkspace& w, unsigned p, unsigned q, unsigned r) {
    uint8_t* const prefix = w.Lzh.PrefixLen;
    const unsigned a = prefix[q]; // q against p
    const unsigned b = prefix[r]; // r against q
    // r against p: where q and r part, r and p part too, unless q and r part
    // exactly where p and q did; then only a new comparison tells.
    if (a == b) LzhMeasurePrefix(w, a, p, r);
    else if (a < b) prefix[r] = static_cast<uint8_t>(a);
}

void LzhRemovePosition(TSqueezerWorkspace& w, unsigned p) {
    TLzhState& t = w.Lzh;
    int16_t* const left = t.TreeLeft;
    int16_t* const right = t.TreeRight;
    int16_t* const parent = t.TreeParent;
    if (static_cast<unsigned>(parent[p]) == kNil) return;

    unsigned q;
    if (static_cast<unsigned>(right[p]) == kNil) {
        q = static_cast<unsigned>(left[p]);
        if (q != kNil) LzhRelinkPrefix(w, static_cast<unsigned>(parent[p]), p, q);
    } else if (static_cast<unsigned>(left[p]) == kNil) {
        q = static_cast<unsigned>(right[p]);
        LzhRelinkPrefix(w, static_cast<unsigned>(parent[p]), p, q);
    } else {
        // Both subtrees: p's in-order predecessor (the greatest key on its
        // left) takes p's place.
        q = static_cast<unsigned>(left[p]);
        if (static_cast<unsigned>(right[q]) != kNil) {
            do q = static_cast<unsigned>(right[q]);
            while (static_cast<unsigned>(right[q]) != kNil);
            // Detach q: its left subtree takes its place, and it adopts p's
            // left subtree.
            const unsigned qParent = static_cast<unsigned>(parent[q]);
            if (static_cast<unsigned>(left[q]) != kNil)
                LzhRelinkPrefix(w, qParent, q, static_cast<unsigned>(left[q]));
            LzhMeasurePrefix(w, 1, q, static_cast<unsigned>(left[p]));
            right[qParent] = left[q];
            parent[left[q]] = static_cast<int16_t>(qParent);
            left[q] = left[p];
            parent[left[p]] = static_cast<int16_t>(q);
        }
        LzhMeasurePrefix(w, 1, static_cast<unsigned>(parent[p]), q);
        LzhMeasurePrefix(w, 1, q, static_cast<unsigned>(right[p]));
        right[q] = right[p];
        parent[right[p]] = static_cast<int16_t>(q);
    }
    const unsigned up = static_cast<unsigned>(parent[p]);
    parent[q] = static_cast<int16_t>(up); // q may be kNil: the scratch slot
    LinkTo(t, up, p) = static_cast<int16_t>(q);
    parent[p] = kNil;
}
