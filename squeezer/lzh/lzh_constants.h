// Fixed parameters of the LZH stream. None of them is stored in a block: the
// decoder and the encoder must agree on every one.
#pragma once

#include <cstdint>

namespace lzh {

// --- Ring -------------------------------------------------------------------
// Both sides keep the last 4096 bytes in a ring. A block starts with positions
// 0-4035 holding spaces and its first byte at 4036, so that the first 60
// bytes of the block still have 60 earlier positions (all spaces) to match.
inline constexpr unsigned kRingSize = 4096;
inline constexpr unsigned kRingMask = kRingSize - 1;
inline constexpr unsigned kMaxMatch = 60;  // longest match, and the encoder's look-ahead
inline constexpr unsigned kMinMatch = 3;   // shorter matches cost more than literals
inline constexpr unsigned kFirstPosition = kRingSize - kMaxMatch; // 4036
inline constexpr uint8_t kFillByte = 0x20;

// The encoder stores each byte of positions 0-58 a second time 4096 entries
// higher, so the 60-byte key of any position is read without wrapping.
inline constexpr unsigned kRingMirror = kMaxMatch - 1;                 // 59 entries
inline constexpr unsigned kRingEntries = kRingSize + kMaxMatch;        // 4156 allocated

// --- Adaptive Huffman model -------------------------------------------------
// One code covers literals 0-255 and match lengths 3-60 as symbols 256-313.
inline constexpr unsigned kLiterals = 256;
inline constexpr unsigned kSymbols = kLiterals + kMaxMatch - kMinMatch + 1; // 314
inline constexpr unsigned kLengthBias = kLiterals - kMinMatch;              // symbol - 253 = length
inline constexpr unsigned kNodes = 2 * kSymbols - 1;                         // 627
inline constexpr unsigned kRoot = kNodes - 1;                                // 626
inline constexpr unsigned kLeafMark = kNodes; // a child entry of 627 + s is the leaf of s
// The model halves its counts when the root reaches this, so no 16-bit count
// can overflow and no code grows beyond about 22 bits.
inline constexpr uint16_t kRebuildLimit = 0x8000;
inline constexpr uint16_t kFreqStop = 0xFFFF; // entries 627 on: end the update's search

// --- Match trees (encoder) --------------------------------------------------
inline constexpr unsigned kNil = kRingSize;          // 4096: empty link / in no tree
inline constexpr unsigned kFirstRoot = kRingSize + 1; // 4097: roots are 4097-8192
inline constexpr unsigned kTrees = 4096;

// --- Table sizes (entries) --------------------------------------------------
inline constexpr unsigned kTreeLeftEntries = kRingSize + 1;              // tree tops (4096 used)
inline constexpr unsigned kTreeRightEntries = kFirstRoot + kTrees + 1;  // 8194: two links per position
inline constexpr unsigned kTreeParentEntries = kRingSize + 2;           // 4098: NIL scratch
inline constexpr unsigned kPrefixLenEntries = kRingSize + 2;            // 4098
// The update's search reads up to 16 entries past a node without a bound
// test, so the stop value fills 16 entries past the last node.
inline constexpr unsigned kFreqLookahead = 16;
inline constexpr unsigned kNodeFreqEntries = kNodes + kFreqLookahead;   // 643: stop values
// Entry 941 is past every symbol's leaf entry: the update writes there when a
// sibling entry does not exist (a leaf), instead of branching around it.
inline constexpr unsigned kParentSpare = kNodes + kSymbols;             // 941
inline constexpr unsigned kNodeParentEntries = kParentSpare + 1;        // 942
inline constexpr unsigned kNodeChildEntries = kNodes + 1;               // 628

// The three model tables share one allocation, at fixed entry offsets, so
// that the hot loops reach all three from one base register (a pointer each
// costs two more registers in loops that are already short of them). Each
// table starts on a 16-byte boundary; the counts come first, since their
// look-ahead reads must stay inside the block.
inline constexpr unsigned kModelFreqAt = 0;
inline constexpr unsigned kModelParentAt = (kModelFreqAt + kNodeFreqEntries + 7) & ~7u;  // 648
inline constexpr unsigned kModelChildAt = (kModelParentAt + kNodeParentEntries + 7) & ~7u; // 1592
inline constexpr unsigned kModelEntries = kModelChildAt + kNodeChildEntries;               // 2220

static_assert(kSymbols == 314 && kNodes == 627 && kFirstPosition == 4036);
static_assert(kModelParentAt == 648 && kModelChildAt == 1592 && kModelEntries == 2220);
static_assert(kRingEntries == 4156 && kTreeRightEntries == 8194 && kNodeParentEntries == 942);
// Tree links and model entries are 16-bit signed.
static_assert(kFirstRoot + kTrees < 32768 && kNodeParentEntries < 32768);
// Match offsets fit the 12 bits the offset code carries.
static_assert(kRingSize == 1u << 12);

} // namespace lzh
