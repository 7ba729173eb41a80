// The LZH encoder's match finder: 4096 binary search trees over the ring.
//
// What is stored. Every ring position x that may still be matched sits in one
// binary search tree, keyed by the 60 bytes that start at x (its key; the
// ring keeps a copy of its first 59 bytes above position 4095, so a key is
// read without wrapping). Keys compare as strings of unsigned bytes: a greater
// key goes right, a smaller one left. While position r is searched, the trees
// hold exactly the positions s .. r - 1 (s = r + 60 mod 4096), the ones whose
// bytes will not change before they are overwritten.
//
// How it is indexed. There are 4096 trees, chosen by the key's first byte and
// a 4-bit hash of the next two: root = 4097 + k0 + 256 * (h & 15) with
// h = (k1 ^ k2) ^ ((k1 ^ k2) >> 4). Every match of 3 bytes or more shares
// the three bytes that pick the tree, so one tree holds every candidate, and
// the trees stay short. The tables, indexed by position (0-4095) unless said:
//
//   TreeRight[2x], TreeRight[2x + 1]
//                              x's smaller and greater subtrees, side by
//                              side, so that the side a walk takes is an
//                              index; 4096 (kNil) is the empty link.
//   TreeLeft[t]                the top of tree t (0-4095), whose root number
//                              is 4097 + t; kNil when the tree is empty.
//   TreeParent[x]              the position or root above x; kNil when x is in
//                              no tree. Entry 4096 is a scratch slot that
//                              re-parenting an empty subtree writes to.
//   PrefixLen[x]               how many leading key bytes x shares with its
//                              parent (1 directly below a root, 1-60)
//
// Why this shape. The longest match for r is with the key just below or just
// above r's key in sorted order, and both lie on r's insertion path, so a
// search is one walk down one tree. PrefixLen lets the walk skip the bytes it
// already knows: if r agrees with the node above in i bytes and p agrees with
// that node in j bytes, then r and p agree in min(i, j) bytes and, when i and
// j differ, differ right there; only when i equals j are ring bytes compared.
// A walk stops at the first full 60-byte match and r takes that older
// position's place, so no tree holds two equal keys. Removal replaces a node
// by its in-order predecessor and re-measures the prefix lengths of the links
// that change (LzhMeasurePrefix, LzhRelinkPrefix).
//
// Among matches of equal length the search keeps the smallest offset met on
// its path; a longer match always wins. Offsets count back from the byte
// before r (0 = the previous byte) and never exceed 4035.
#pragma once

#include <cstdint>

class TSqueezerWorkspace;

// Empties all trees: every root's link and every position's parent to kNil.
void LzhInitTrees(TSqueezerWorkspace& w);

// Adds position r to its tree and leaves the longest match for r's key among
// the positions on the search path in w.Lzh.MatchLength (0 or 3-60) and
// w.Lzh.MatchOffset (valid only when the length is not 0). Requires r in no
// tree and ring bytes r .. r + 59 in place.
void LzhInsertPosition(TSqueezerWorkspace& w, unsigned r);

// Takes position p out of its tree; nothing when it is in none.
void LzhRemovePosition(TSqueezerWorkspace& w, unsigned p);

// Sets PrefixLen[q] to the length of the common prefix of the keys at p and
// q, the first n bytes being known equal; 1 when p is a root or kNil.
void LzhMeasurePrefix(TSqueezerWorkspace& w, unsigned n, unsigned p, unsigned q);

// Corrects PrefixLen[r] when r takes q's place as a child of p (PrefixLen[q]
// holds q against p, PrefixLen[r] r against q).
void LzhRelinkPrefix(TSqueezerWorkspace& w, unsigned p, unsigned q, unsigned r);
