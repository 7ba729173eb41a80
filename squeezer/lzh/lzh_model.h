// The adaptive Huffman model of the LZH stream, kept in step by both sides.
//
// One code covers the 314 symbols (literals 0-255, match lengths 3-60 as
// 256-313). After every symbol both sides count it and reshape the code, so
// frequent symbols get short codes without any table being sent.
//
// The tree has 627 nodes numbered 0-626 in order of frequency: NodeFreq never
// decreases from node 0 to node 626, and node 626 is the root. Nodes 2k and
// 2k + 1 are always siblings, and an inner node's frequency is the sum of its
// two children's. Three tables describe it:
//
//   NodeFreq[n]        frequency of node n; entries 627-642 hold 0xFFFF, a
//                      stop value that ends the update's search without a
//                      bound test
//   NodeChild[n]       inner node: its first (even) child, the second being
//                      the next number; leaf: 627 + its symbol
//   NodeParent[n]      n < 627: the node above n (the root's entry is 0)
//   NodeParent[627+s]  the leaf node of symbol s
//
// A node's code bit is the lowest bit of its number, so a symbol's code is
// the sequence of those bits from the root down to its leaf. Node 0 always
// holds the smallest frequency and is therefore a leaf, so parent 0 marks the
// end of an upward walk.
//
// Counting a symbol adds one to each node on the path from its leaf to the
// root. Before a node's count goes up, it is exchanged with the last node of
// its (old) frequency, which keeps the order sorted; the exchange swaps the
// two subtrees, which is what moves a symbol to a shorter code.
//
// Every state the model can reach from LzhStartModel through updates and
// rebuilds is such a tree, whatever symbols are fed to it; so a decoder walk
// (NodeChild[c + bit] while c < 627) never leaves the tables, and no input
// can corrupt the model.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__) && !defined(SQZ_COMPACT_CODE)
#include <emmintrin.h>
#endif

#include "squeezer/lzh/lzh_constants.h"

class TSqueezerWorkspace;

// The three model tables of a run, held in locals by the hot loops.
struct TLzhModel {
    uint16_t* Freq;
    int16_t* Parent;
    int16_t* Child;

    // The tables of a model block (TLzhTablesGuard allocates one; its layout
    // is in lzh_constants.h). Built this way where the loop is visible, the
    // three are known to lie at fixed distances, and one register reaches all.
    static TLzhModel InBlock(uint16_t* block) {
        return {block + lzh::kModelFreqAt,
                reinterpret_cast<int16_t*>(block + lzh::kModelParentAt),
                reinterpret_cast<int16_t*>(block + lzh::kModelChildAt)};
    }
};

namespace lzh_detail {
// One table of a model block, indexed from the block's base: the table's
// offset becomes part of each access instead of a pointer of its own.
template <typename T, unsigned kAt>
struct TBlockTable {
    uint16_t* Base;
    // The index is widened first, so the offset folds into the address.
    T& operator[](size_t i) const { return reinterpret_cast<T*>(Base + kAt)[i]; }
};
} // namespace lzh_detail

// The model tables of a block as seen by the hot loops: all three from one
// base register (separate pointers cost two more in loops already short of
// them). CountNode and CountUpFrom take either this or TLzhModel.
struct TLzhBlockModel {
    lzh_detail::TBlockTable<uint16_t, lzh::kModelFreqAt> Freq;
    lzh_detail::TBlockTable<int16_t, lzh::kModelParentAt> Parent;
    lzh_detail::TBlockTable<int16_t, lzh::kModelChildAt> Child;

    explicit TLzhBlockModel(uint16_t* block) : Freq{block}, Parent{block}, Child{block} {}
};

// Builds the initial tree (all frequencies 1; symbols 0-115 get 9-bit codes,
// 116-313 8-bit codes) and clears the four bit-state fields.
void LzhStartModel(TSqueezerWorkspace& w);
// Counts one occurrence of symbol (0-313) and restores the order; rebuilds
// first when the root has reached kRebuildLimit.
void LzhUpdateModel(TSqueezerWorkspace& w, unsigned symbol);
// Halves every frequency (rounding up) and rebuilds the tree from the leaves.
void LzhRebuildModel(TSqueezerWorkspace& w);

void LzhRebuildModel(const TLzhModel& m);

namespace lzh_detail {
// The node to exchange with: the last node l >= first whose frequency is
// below k. Requires Freq[first] < k, k < kRebuildLimit and the order
// invariant. Since the counts are sorted, the number of the next nodes below
// k is how far l lies ahead; many at a time without a branch each, as runs
// of equal counts are unpredictable (one node to hundreds). The stop values
// in entries 627-642 end the search and keep it inside the table.
//
// With SSE2 (and not built for size), sixteen counts at a time: the counts
// below k compare as all ones, and the first that does not is where the run
// ends. Elsewhere eight at a time, one compare each.
inline unsigned LastBelow(const uint16_t* freq, unsigned first, unsigned k) {
#if defined(__SSE2__) && !defined(SQZ_COMPACT_CODE)
    static_assert(lzh::kFreqLookahead == 16);
    // Unsigned compare through the signed one: both sides biased by 0x8000.
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i kb = _mm_xor_si128(_mm_set1_epi16(static_cast<short>(k)), bias);
    unsigned l = first;
    for (;;) {
        const auto* p = reinterpret_cast<const __m128i*>(freq + l + 1);
        const __m128i lo = _mm_cmplt_epi16(_mm_xor_si128(_mm_loadu_si128(p), bias), kb);
        const __m128i hi = _mm_cmplt_epi16(_mm_xor_si128(_mm_loadu_si128(p + 1), bias), kb);
        // One bit a count, set when it is not below k; bit 16 stops a full run.
        const auto notBelow = static_cast<unsigned>(
            ~_mm_movemask_epi8(_mm_packs_epi16(lo, hi)) & 0x1FFFF);
        const unsigned n = static_cast<unsigned>(std::countr_zero(notBelow));
        l += n;
        if (n < lzh::kFreqLookahead) return l;
    }
#else
    constexpr unsigned kStep = 8;
    static_assert(kStep <= lzh::kFreqLookahead);
    unsigned l = first;
    for (;;) {
        unsigned n = 0;
#pragma GCC unroll 8
        for (unsigned i = 1; i <= kStep; ++i) n += freq[l + i] < k ? 1u : 0u;
        l += n;
        if (n < kStep) return l;
    }
#endif
}
} // namespace lzh_detail

namespace lzh_detail {
// The parent entry of the second child of a node whose child entry is i: i + 1
// for an inner node, the spare entry for a leaf (which has no second child).
// Chosen by a mask, not a branch: whether the exchanged nodes are leaves is a
// coin toss.
inline unsigned SecondChildEntry(unsigned i) {
    const unsigned leaf = 0u - static_cast<unsigned>(i >= lzh::kLeafMark); // all ones for a leaf
    return ((i + 1) & ~leaf) | (lzh::kParentSpare & leaf);
}

// Counts one occurrence at node c and restores the order: when c's count
// was equal to the next node's, c first changes places with the last node of
// that count. Returns the node that now holds c's subtree (c or that node).
// Always inline where speed counts, so the decoder's call-free loop stays
// call-free; the size-built stub leaves the choice to the compiler.
// (M is TLzhModel or TLzhBlockModel.)
template <typename M>
#ifndef SQZ_COMPACT_CODE
[[gnu::always_inline]]
#endif
inline unsigned CountNode(const M& m, unsigned c) {
    using namespace lzh;
    const auto& freq = m.Freq;
    const auto& parent = m.Parent;
    const auto& child = m.Child;
    const unsigned k = ++freq[c];
    if (k <= freq[c + 1]) return c;
    const unsigned l = LastBelow(&freq[0], c + 1, k);
    freq[c] = freq[l];
    freq[l] = static_cast<uint16_t>(k);
    // Exchange the subtrees; an inner node's second child follows its first,
    // a leaf has none (its write goes to the spare entry).
    const unsigned i = static_cast<unsigned>(child[c]);
    const unsigned j = static_cast<unsigned>(child[l]);
    parent[i] = static_cast<int16_t>(l);
    parent[SecondChildEntry(i)] = static_cast<int16_t>(l);
    child[l] = static_cast<int16_t>(i);
    parent[j] = static_cast<int16_t>(c);
    parent[SecondChildEntry(j)] = static_cast<int16_t>(c);
    child[c] = static_cast<int16_t>(j);
    return l;
}

// Counts c and every node above it up to the root.
template <typename M>
inline void CountUpFrom(const M& m, unsigned c) {
    do c = static_cast<unsigned>(m.Parent[CountNode(m, c)]);
    while (c != 0);
}
} // namespace lzh_detail

namespace lzh_detail {
// Counts the nodes of a path just walked (nodes[0] the root's child,
// nodes[depth - 1] the leaf) and the root; no rebuild may be due. See
// LzhUpdateModel below. Returns whether any node was exchanged.
template <typename M>
#ifndef SQZ_COMPACT_CODE
[[gnu::always_inline]]
#endif
inline bool CountAlongPath(const M& m, const uint16_t* nodes, unsigned depth) {
    for (unsigned i = depth; i-- > 0;) {
        const unsigned c = nodes[i];
        const unsigned n = CountNode(m, c);
        if (n != c) [[unlikely]] {
            CountUpFrom(m, static_cast<unsigned>(m.Parent[n]));
            return true;
        }
    }
    ++m.Freq[lzh::kRoot]; // never exchanged: the stop value above it is higher
    return false;
}
} // namespace lzh_detail

// The update on tables held in locals; LzhUpdateModel calls this.
inline void LzhUpdateModel(const TLzhModel& m, unsigned symbol) {
    using namespace lzh;
    if (m.Freq[kRoot] == kRebuildLimit) [[unlikely]]
        LzhRebuildModel(m);
    lzh_detail::CountUpFrom(m, static_cast<unsigned>(m.Parent[kLeafMark + symbol]));
}

// A path from the root's child down to a symbol's leaf, as the decoder walks
// it. A code is at most 313 bits (a tree of 314 leaves); a walk either masks
// its index with kPathMask or stops after a bounded number of steps, so no
// table state could make it write outside Nodes.
struct TLzhPath {
    static constexpr unsigned kEntries = 512;
    static constexpr unsigned kPathMask = kEntries - 1;
    uint16_t Nodes[kEntries];
    unsigned Depth;
};
static_assert(lzh::kSymbols <= TLzhPath::kEntries);

// The same update as LzhUpdateModel(m, symbol), for a symbol whose path the
// caller has just walked: nodes[0] is the root's child, nodes[depth - 1] the
// leaf, depth at most TLzhPath::kEntries. Up to the first exchange the nodes
// above a node are the path's, so they are counted from the path,
// independently of each other, instead of through a chain of parent loads;
// an exchange moves the subtree elsewhere, and from there the update follows
// the parents. After a rebuild the path no longer holds, and the whole update
// follows the parents. Returns whether any node was exchanged (or the model
// rebuilt), which the decoder uses to choose how to count the next symbols.
inline bool LzhUpdateModel(const TLzhModel& m, unsigned symbol, const uint16_t* nodes,
                           unsigned depth) {
    using namespace lzh;
    if (m.Freq[kRoot] == kRebuildLimit || depth > TLzhPath::kEntries) [[unlikely]] {
        LzhUpdateModel(m, symbol);
        return true;
    }
    return lzh_detail::CountAlongPath(m, nodes, depth);
}

inline bool LzhUpdateModel(const TLzhModel& m, unsigned symbol, const TLzhPath& path) {
    return LzhUpdateModel(m, symbol, path.Nodes, path.Depth);
}
