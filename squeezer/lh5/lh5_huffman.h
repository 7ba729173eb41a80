// Length-limited Huffman codes for the -lh5- encoder.
//
// A code is built from symbol frequencies with a binary heap: the two least
// frequent entries are merged into a new tree node until one is left. The
// depths of the symbols in that tree become code lengths; depths beyond 16 are
// folded to 16 and the now over-full code is mended by moving codes one level
// down (LimitCodeLengths). Lengths are handed out again in the order in which
// the symbols left the heap, least frequent first, so the most frequent
// symbols keep the shortest codes. Code words are then assigned canonically
// (AssignCodes), left-aligned in 16 bits, which is what the decoder rebuilds
// from the lengths alone.
//
// Every step is fixed down to the tie-breaks and the 16-bit arithmetic, so
// the same frequencies always give the same lengths and the same stream.
#pragma once

#include <cstdint>

#include "squeezer/lh5/lh5_state.h"

// Builds the code of symbolCount symbols (at most 510) from freqTable, whose
// entries from symbolCount up receive the frequencies of the tree nodes (so
// it needs 2 * symbolCount entries). Writes every bit length (0 for an unused
// symbol) and the code word of each used symbol. Uses the state's Heap,
// ZeroChild, OneChild, DepthCount and TreeDepth.
//
// Returns the root: a node number (at least symbolCount) for a real code, or,
// when fewer than two symbols occur, that symbol (0 when none does) with all
// lengths 0 and its code word 0; the caller then sends the degenerate form.
unsigned BuildHuffmanTree(TLh5State& s, unsigned symbolCount, uint16_t* freqTable,
                          uint8_t* bitLengths, uint16_t* codeTable);
