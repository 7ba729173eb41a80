// The -lh5- encoder's match finder: a trie of every string that starts in the
// last 8192 positions of the window, searched and extended in one pass as each
// position is inserted.
//
// What is stored. Each string that starts at a window position is a leaf; the
// trie branches wherever two of these strings part. An internal node stands
// for a common prefix and records its length (NodeDepth) and the position of
// one string that has it (NodePos), which is all a search needs to compare
// the bytes of an edge: edges carry no labels, their bytes are read from the
// window at NodePos. A string's first byte selects one of 256 roots; below a
// root, children are told apart by the byte that follows the parent's prefix.
//
// Node numbers (16 bits; 0 means none):
//   1..8191       internal nodes, from a free list (FreeNode, linked through
//                 ChainNext) that starts as 1, 2, ..., 8191
//   8192 + b      the root for first byte b (a parent only, never a child)
//   8192..16383   leaves: window position with bit 13 set. The encoder's
//                 positions run from 8192 to 16383 and slide down by 8192
//                 without renumbering, so a stored position at or beyond the
//                 current one is read as 8192 lower.
// Roots and leaves share numbers; a number is a root when used as a parent
// and a leaf when used as a child.
//
// How children are found. The child of node q for byte c hangs in one of
// 16384 hash chains, bucket h = (q + 6257c) mod 16384. The large step
// matters: node numbers are dense and text uses few byte values, so a small
// one (q + 16c) piles the children into a third of the buckets and makes
// walks three times longer. Which bucket a child lies in decides only how
// fast it is found, never which child is found, so the coded output does
// not depend on it. A chain
// mixes the children of different parents; ParentOf tells them apart, and
// FindChild puts q into ParentOf[0] as a sentinel so that the walk stops at
// the chain's end (0) without a test. New children go to the head of their
// chain. Every entry can be unlinked in place: ChainPrev[x] says where the
// link to x is kept (the ChainNext word of the entry before it, or the
// bucket head), so an unlink is one store there, whichever of the two it is.
//
// Keeping NodePos recent. A search reads an edge's bytes at NodePos, and only
// positions still in the window are usable, so NodePos must follow the newest
// string below each node. Writing the new position into every ancestor on
// each insertion would cost a walk to the root. Instead bit 15 of NodePos
// marks "this position has not yet been passed to the parent": an insertion
// that starts mid-way (from the previous match) updates the flagged chain
// above it and flags the first unflagged node, and the removal of a node
// passes its newest position up the flagged chain the same way.
//
// A search starts from the previous position's result when that match was 4
// bytes or longer: the new match is at least one byte shorter and starts one
// byte later, so it lies below the leaf of (previous match + 1). A leaf that
// was replaced by a later equal string (all 256 bytes alike) keeps in
// ChainNext a forwarding link to the leaf that replaced it.
//
// Tables (see lh5_state.h): NodeDepth, ChildCounts, NodePos (8449 entries:
// nodes and roots); Links, one array of 16-bit words: ParentOf and ChainNext
// of every node and leaf side by side (words 2x and 2x + 1, x = 0..16384),
// because a chain walk reads both of each entry, then the bucket heads (word
// 32770 + h for bucket h); ChainPrev (16385 entries), which holds word
// numbers of Links. All five share one block at fixed places (layout in
// lh5_constants.h), so that one base register reaches them. The match
// finder reads Window and never writes it.
#pragma once

#include <cstdint>
#include <cstring>

#include "squeezer/lh5/lh5_constants.h"
#include "squeezer/lh5/lh5_state.h"

// A working copy of the match finder's part of TLh5State: the encoder keeps
// one as a local for the whole run so that its fields can live in registers,
// and writes it back once (Save).
struct TLh5MatchFinder {
    uint8_t* Window;
    uint16_t* Block; // the tables below, at fixed places (one base register)
    unsigned CurPos;   // window index being inserted (set by the encoder)
    unsigned BestPos;  // result: window index of the longest earlier match
    unsigned BestLen;  // result: its length (below 3 means no usable match)
    unsigned FreeNode; // head of the free list of internal nodes

    explicit TLh5MatchFinder(const TLh5State& s)
        : Window(s.Window), Block(s.MatchBlock),
          CurPos(s.CurPos), BestPos(s.BestPos), BestLen(s.BestLen),
          FreeNode(s.FreeNode) {}

    void Save(TLh5State& s) const {
        s.CurPos = static_cast<uint16_t>(CurPos);
        s.BestPos = static_cast<uint16_t>(BestPos);
        s.BestLen = static_cast<uint16_t>(BestLen);
        s.FreeNode = static_cast<uint16_t>(FreeNode);
    }

    uint8_t* NodeDepth() const { return reinterpret_cast<uint8_t*>(Block + lh5::kMatchNodeDepthWord); }
    uint8_t* ChildCounts() const { return reinterpret_cast<uint8_t*>(Block + lh5::kMatchChildCountsWord); }
    uint16_t* NodePos() const { return Block + lh5::kMatchNodePosWord; }
    uint16_t* Links() const { return Block + lh5::kMatchLinksWord; }     // see the top of the file
    uint16_t* ChainPrev() const { return Block + lh5::kMatchChainPrevWord; } // word of Links that links to an entry

    uint16_t& ParentOf(unsigned x) { return Links()[2 * x]; }
    // The next entry after node or leaf x in its chain.
    uint16_t& NextOf(unsigned x) { return Links()[NextWord(x)]; }
    // Words of Links: the ChainNext of x, and the head of q's chain for c.
    static unsigned NextWord(unsigned x) { return 2 * x + 1; }
    static unsigned HeadWord(unsigned q, unsigned c) {
        return lh5::kBucketWord + ((q + c * lh5::kHashByteStep) & (lh5::kBucketEntries - 1));
    }

    // Empties the trie: roots with depth 1 and no position, no leaf in the
    // trie, every internal node free, every chain empty.
    void InitDictionary();

    // The child of node q for byte c, or 0.
    [[gnu::always_inline]] unsigned FindChild(unsigned q, unsigned c) {
        unsigned r = Links()[HeadWord(q, c)];
        ParentOf(0) = static_cast<uint16_t>(q);
        while (ParentOf(r) != q) r = NextOf(r);
        return r;
    }

    // Hangs node or leaf r below q for byte c, at the head of its chain.
    [[gnu::always_inline]] void AttachChild(unsigned q, unsigned c, unsigned r) {
        const unsigned h = HeadWord(q, c);
        const unsigned t = Links()[h];
        Links()[h] = static_cast<uint16_t>(r);
        NextOf(r) = static_cast<uint16_t>(t);
        ChainPrev()[t] = static_cast<uint16_t>(NextWord(r)); // (an empty chain writes ChainPrev()[0])
        ChainPrev()[r] = static_cast<uint16_t>(h);
        ParentOf(r) = static_cast<uint16_t>(q);
        ++ChildCounts()[q]; // 8 bits, as the node's count of children
    }

    // Puts y into x's place in x's chain (y is in no chain).
    [[gnu::always_inline]] void TakePlace(unsigned x, unsigned y) {
        const unsigned p = ChainPrev()[x];
        ChainPrev()[y] = static_cast<uint16_t>(p);
        Links()[p] = static_cast<uint16_t>(y);
        const unsigned t = NextOf(x);
        NextOf(y) = static_cast<uint16_t>(t);
        ChainPrev()[t] = static_cast<uint16_t>(NextWord(y));
    }
    // Takes x out of its chain.
    [[gnu::always_inline]] void Unlink(unsigned x) {
        const unsigned p = ChainPrev()[x];
        const unsigned t = NextOf(x);
        Links()[p] = static_cast<uint16_t>(t);
        ChainPrev()[t] = static_cast<uint16_t>(p);
    }

    // The current string leaves the edge into `old` after BestLen bytes: a
    // new node of that depth takes old's place and gets old and the new
    // leaf CurPos as its children.
    void SplitEdge(unsigned old);

    // Adds the leaf CurPos and leaves in BestLen/BestPos the longest earlier
    // string that matches the bytes at CurPos (up to 256). BestLen and
    // BestPos must still hold the previous position's result (both 0 for
    // the first position).
    [[gnu::always_inline]] inline void InsertPosition();

    // Removes the leaf CurPos, the string that started 8192 positions back,
    // and with it a parent left with a single child.
    [[gnu::always_inline]] inline void RemoveOldestPosition();

private:
    // Length of the common run of a and b from `from` up to `limit` (the
    // first index where they differ, or limit).
    static unsigned CommonLength(const uint8_t* a, const uint8_t* b, unsigned from,
                                 unsigned limit) {
        while (from + 8 <= limit) {
            uint64_t x, y;
            std::memcpy(&x, a + from, 8);
            std::memcpy(&y, b + from, 8);
            if (x != y) return from + (__builtin_ctzll(x ^ y) >> 3); // little-endian: lowest byte first
            from += 8;
        }
        while (from < limit && a[from] == b[from]) ++from;
        return from;
    }
};

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "CommonLength reads words little-endian");

[[gnu::always_inline]] inline void TLh5MatchFinder::SplitEdge(unsigned old) {
    const unsigned node = FreeNode;
    FreeNode = NextOf(node);
    ChildCounts()[node] = 0;
    TakePlace(old, node);
    ParentOf(node) = ParentOf(old);
    NodeDepth()[node] = static_cast<uint8_t>(BestLen);
    NodePos()[node] = static_cast<uint16_t>(CurPos);
    AttachChild(node, Window[BestPos + BestLen], old);
    AttachChild(node, Window[CurPos + BestLen], CurPos);
}

inline void TLh5MatchFinder::InsertPosition() {
    using namespace lh5;
    unsigned q, r;
    if (BestLen >= 4) {
        // Resume below the leaf of the previous match + 1, following the
        // forwarding links of replaced leaves, up to the deepest node that is
        // still shorter than the new match.
        --BestLen;
        r = (BestPos + 1) | kLeafBase;
        while (ParentOf(r) == 0) r = NextOf(r);
        q = ParentOf(r);
        while (NodeDepth()[q] >= BestLen) {
            r = q;
            q = ParentOf(q);
        }
        // The new position is now the newest below q: pass it up the flagged
        // nodes and flag the first one that was up to date.
        unsigned t = q;
        while (NodePos()[t] & kPassUpFlag) {
            NodePos()[t] = static_cast<uint16_t>(CurPos);
            t = ParentOf(t);
        }
        if (t < kRootBase) NodePos()[t] = static_cast<uint16_t>(CurPos | kPassUpFlag);
    } else {
        q = Window[CurPos] + kRootBase;
        const unsigned c = Window[CurPos + 1];
        r = FindChild(q, c);
        if (r == 0) {
            AttachChild(q, c, CurPos);
            BestLen = 1;
            return;
        }
        BestLen = 2;
    }
    for (;;) {
        unsigned limit;
        if (r >= kLeafBase) {
            limit = kMaxMatch;
            BestPos = r;
        } else {
            limit = NodeDepth()[r];
            BestPos = NodePos()[r] & ~unsigned{kPassUpFlag};
        }
        if (BestPos >= CurPos) BestPos -= kWindowSize;
        const unsigned same = CommonLength(Window + CurPos, Window + BestPos, BestLen, limit);
        if (same < limit) {
            BestLen = same;
            SplitEdge(r);
            return;
        }
        BestLen = limit;
        if (BestLen >= kMaxMatch) break;
        NodePos()[r] = static_cast<uint16_t>(CurPos);
        q = r;
        const unsigned c = Window[CurPos + BestLen];
        r = FindChild(q, c);
        if (r == 0) {
            AttachChild(q, c, CurPos);
            return;
        }
        ++BestLen;
    }
    // All 256 bytes equal an earlier string: the new leaf takes the old one's
    // place, and the old one forwards to it.
    TakePlace(r, CurPos);
    ParentOf(CurPos) = static_cast<uint16_t>(q);
    ParentOf(r) = 0;
    NextOf(r) = static_cast<uint16_t>(CurPos);
}

inline void TLh5MatchFinder::RemoveOldestPosition() {
    using namespace lh5;
    if (ParentOf(CurPos) == 0) return;
    Unlink(CurPos);
    unsigned r = ParentOf(CurPos);
    ParentOf(CurPos) = 0;
    --ChildCounts()[r];
    if (r >= kRootBase || ChildCounts()[r] > 1) return;

    // r is left with one child and goes. Its newest position passes up the
    // flagged chain first, so that no ancestor loses track of it.
    unsigned t = NodePos()[r] & ~unsigned{kPassUpFlag};
    if (t >= CurPos) t -= kWindowSize;
    unsigned s = t;
    unsigned q = ParentOf(r);
    unsigned u;
    while ((u = NodePos()[q]) & kPassUpFlag) {
        u &= ~unsigned{kPassUpFlag};
        if (u >= CurPos) u -= kWindowSize;
        if (u > s) s = u;
        NodePos()[q] = static_cast<uint16_t>(s | kWindowSize);
        q = ParentOf(q);
    }
    if (q < kRootBase) {
        if (u >= CurPos) u -= kWindowSize;
        if (u > s) s = u;
        NodePos()[q] = static_cast<uint16_t>(s | kWindowSize | kPassUpFlag);
    }
    // The remaining child takes r's place in r's chain; r returns to the
    // free list.
    s = FindChild(r, Window[t + NodeDepth()[r]]);
    Unlink(s);
    TakePlace(r, s);
    ParentOf(s) = ParentOf(r);
    ParentOf(r) = 0;
    NextOf(r) = static_cast<uint16_t>(FreeNode);
    FreeNode = r;
}
