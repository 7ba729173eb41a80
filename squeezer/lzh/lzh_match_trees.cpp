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

// The word comparison of the tree walk reads 8 key bytes from at most this
// offset, so that it never reaches past a key's 60 bytes.
constexpr unsigned kWordFrom = kMaxMatch - 8;

// Eight key bytes as one number, the first in the lowest byte on a
// little-endian machine.
inline uint64_t Word(const uint8_t* p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

// The index (0-7) of the first byte in which two words read by Word differ;
// x is their exclusive or, not 0.
inline unsigned FirstDifferentByte(uint64_t x) {
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<unsigned>(std::countr_zero(x)) / 8;
    else
        return static_cast<unsigned>(std::countl_zero(x)) / 8;
}

// A word read by Word as a number whose order is that of its bytes compared
// from the first, as keys compare.
inline uint64_t BigEndian(uint64_t x) {
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap64(x);
    else
        return x;
}

// The root of the tree that holds key.
inline unsigned RootOf(const uint8_t* key) {
    unsigned h = key[1] ^ key[2];
    h ^= h >> 4;
    return kFirstRoot + key[0] + ((h & 15u) << 8);
}

// The tables as the trees use them (see lzh_match_trees.h): the two links of
// every position side by side in TreeRight, the top link of every tree in
// TreeLeft.
static_assert(kTreeRightEntries >= 2 * (kNil + 1) && kTreeLeftEntries >= kTrees);
inline int16_t* Children(TLzhState& t) { return t.TreeRight; }
inline int16_t* Tops(TLzhState& t) { return t.TreeLeft; }

// A position's two links as one number: the smaller subtree in the low 16
// bits, the greater in the high 16 bits.
inline uint32_t LinkPair(const int16_t* pair) {
    uint16_t half[2];
    std::memcpy(half, pair, 4);
    return half[0] | (uint32_t{half[1]} << 16);
}

// The link of p's parent that holds p.
inline int16_t& LinkTo(TLzhState& t, unsigned parent, unsigned p) {
    if (parent >= kFirstRoot) return Tops(t)[parent - kFirstRoot];
    int16_t* const pair = Children(t) + 2 * parent;
    return static_cast<unsigned>(pair[1]) == p ? pair[1] : pair[0];
}
} // namespace

void LzhInitTrees(TSqueezerWorkspace& w) {
    int16_t* const top = Tops(w.Lzh);
    int16_t* const parent = w.Lzh.TreeParent;
    for (unsigned k = 0; k < kTrees; ++k) top[k] = kNil;
    for (unsigned i = 0; i < kRingSize; ++i) parent[i] = kNil;
}

void LzhInsertPosition(TSqueezerWorkspace& w, unsigned r) {
    TLzhState& t = w.Lzh;
    const uint8_t* const ring = t.Ring;
    int16_t* const child = Children(t);
    int16_t* const parent = t.TreeParent;
    uint8_t* const prefix = t.PrefixLen;
    const uint8_t* const key = ring + r;

    child[2 * r] = child[2 * r + 1] = kNil;
    unsigned p = RootOf(key);
    int16_t& topLink = Tops(t)[p - kFirstRoot];
    unsigned next = static_cast<unsigned>(topLink);
    if (next == kNil) {
        // The tree is empty: r becomes its top, with no match.
        topLink = static_cast<int16_t>(r);
        parent[r] = static_cast<int16_t>(p);
        prefix[r] = 1;
        t.MatchLength = 0;
        return;
    }
    unsigned greater = 0; // 1 when r's key is above p's
    unsigned i = 1;       // leading bytes r is known to share with p
    // The best match so far as one number, so that keeping it takes no
    // branch: the length above, and below it the offset subtracted from
    // 0xFFFF, so that the greater number is the longer match or, for equal
    // lengths, the smaller offset. Lengths below 3 count as no match at the
    // end.
    uint32_t best = 0;
    for (;;) {
        p = next;
        // Both of p's links are read with its prefix length, before the side
        // is known, so that the next step waits for one load, not two.
        const uint32_t links = LinkPair(child + 2 * p);
        const unsigned j = prefix[p]; // p's shared bytes with the node above
        // If r and p agree with the node above equally far (i == j), only a
        // comparison tells how far they agree with each other: eight bytes
        // from i at once, as one word whose byte-swapped order is the keys'
        // order, and byte by byte only when those eight agree. The word
        // starts at 52 at the latest, so it stays inside the key; the bytes
        // between its start and i are known equal. At 60 the bytes read by
        // the byte loop are past both keys but inside the ring's copy; the
        // walk stops there.
        //
        // Otherwise they agree as far as the shorter of the two and differ
        // right there, so the side follows without reading a byte. If r's
        // agreement is the shorter, p's byte there is the node above's, and
        // r stays on the side it took. If p's is, r's byte there is the node
        // above's, and p's lies beyond it on the side r took: r turns the
        // other way.
        if (i == j) {
            const unsigned at = i < kWordFrom ? i : kWordFrom;
            const uint64_t a = Word(key + at);
            const uint64_t b = Word(ring + p + at);
            if (a == b) [[unlikely]] {
                i = FirstDifference(key, ring + p, at + 8);
                greater = key[i] > ring[p + i];
            } else {
                i = at + FirstDifferentByte(a ^ b);
                greater = BigEndian(a) > BigEndian(b);
            }
        } else {
            greater = i < j ? greater : greater ^ 1u;
            i = i < j ? i : j;
        }
        const uint32_t offset = ((r - p) & kRingMask) - 1;
        const uint32_t here = (i << 16) | (0xFFFFu - offset);
        best = here > best ? here : best;
        if (i == kMaxMatch) break;
        // Step down (the side is a shift, not a branch: it is a coin toss);
        // at an empty link r becomes a leaf there.
        next = (links >> (16 * greater)) & 0xFFFFu;
        if (next == kNil) {
            child[2 * p + greater] = static_cast<int16_t>(r);
            parent[r] = static_cast<int16_t>(p);
            prefix[r] = static_cast<uint8_t>(i);
            break;
        }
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
    child[2 * r] = child[2 * p];
    child[2 * r + 1] = child[2 * p + 1];
    parent[child[2 * p]] = static_cast<int16_t>(r); // kNil writes the scratch slot
    parent[child[2 * p + 1]] = static_cast<int16_t>(r);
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
    int16_t* const child = Children(t);
    int16_t* const parent = t.TreeParent;
    if (static_cast<unsigned>(parent[p]) == kNil) return;

    // Links as numbers: x's smaller and greater subtrees.
    const auto left = [child](unsigned x) { return static_cast<unsigned>(child[2 * x]); };
    const auto right = [child](unsigned x) { return static_cast<unsigned>(child[2 * x + 1]); };
    unsigned q;
    if (right(p) == kNil) {
        q = left(p);
        if (q != kNil) LzhRelinkPrefix(w, static_cast<unsigned>(parent[p]), p, q);
    } else if (left(p) == kNil) {
        q = right(p);
        LzhRelinkPrefix(w, static_cast<unsigned>(parent[p]), p, q);
    } else {
        // Both subtrees: p's in-order predecessor (the greatest key on its
        // left) takes p's place.
        q = left(p);
        if (right(q) != kNil) {
            do q = right(q);
            while (right(q) != kNil);
            // Detach q: its left subtree takes its place, and it adopts p's
            // left subtree.
            const unsigned qParent = static_cast<unsigned>(parent[q]);
            if (left(q) != kNil) LzhRelinkPrefix(w, qParent, q, left(q));
            LzhMeasurePrefix(w, 1, q, left(p));
            child[2 * qParent + 1] = child[2 * q];
            parent[left(q)] = static_cast<int16_t>(qParent);
            child[2 * q] = child[2 * p];
            parent[left(p)] = static_cast<int16_t>(q);
        }
        LzhMeasurePrefix(w, 1, static_cast<unsigned>(parent[p]), q);
        LzhMeasurePrefix(w, 1, q, right(p));
        child[2 * q + 1] = child[2 * p + 1];
        parent[right(p)] = static_cast<int16_t>(q);
    }
    const unsigned up = static_cast<unsigned>(parent[p]);
    parent[q] = static_cast<int16_t>(up); // q may be kNil: the scratch slot
    LinkTo(t, up, p) = static_cast<int16_t>(q);
    parent[p] = kNil;
}
