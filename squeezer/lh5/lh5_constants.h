// Fixed sizes and limits of the -lh5- stream and of this codec's tables.
// Nothing here is stored in the stream: both ends know these values.
#pragma once

#include <cstdint>

namespace lh5 {

// --- The stream ------------------------------------------------------------
inline constexpr unsigned kWindowBits = 13;
inline constexpr unsigned kWindowSize = 1u << kWindowBits; // history the offsets reach
inline constexpr unsigned kWindowMask = kWindowSize - 1;
inline constexpr unsigned kMinMatch = 3;   // shortest match worth a symbol
inline constexpr unsigned kMaxMatch = 256; // longest match one symbol can say
inline constexpr unsigned kCharSymbols = 510;    // 256 literals + lengths 3..256
inline constexpr unsigned kFirstMatchSymbol = 256;
inline constexpr unsigned kMatchSymbolBias = kFirstMatchSymbol - kMinMatch; // symbol - 253 = length
inline constexpr unsigned kBitLenSymbols = 19;   // zero runs 0..2, lengths 1..16 as 3..18
inline constexpr unsigned kOffsetSlots = 14;     // bit length of an offset, 0..13
inline constexpr unsigned kMaxCodeLen = 16;      // longest code word
inline constexpr unsigned kCharCountBits = 9;    // count field of the character list
inline constexpr unsigned kBitLenCountBits = 5;  // count field of the bit-length list
inline constexpr unsigned kOffsetCountBits = 4;  // count field of the offset-slot list
inline constexpr int kBitLenSpecial = 3;         // a 2-bit zero run follows the third length
inline constexpr unsigned kCharTableBits = 12;   // direct lookup of character codes
inline constexpr unsigned kAuxTableBits = 8;     // direct lookup of the auxiliary codes
inline constexpr unsigned kCountFieldBits = 16;  // symbols per block; 0 stands for 65536

static_assert(kCharSymbols == 256 + (kMaxMatch - kMinMatch + 1), "one symbol per length");
static_assert(kBitLenSymbols == 3 + kMaxCodeLen, "three run symbols, then lengths 1..16");
static_assert(kOffsetSlots == kWindowBits + 1, "slot j covers offsets of j significant bits");
static_assert((1u << kCharCountBits) >= kCharSymbols && (1u << kBitLenCountBits) >= kBitLenSymbols &&
                  (1u << kOffsetCountBits) >= kOffsetSlots,
              "each count field can name its whole alphabet");

// --- Tables (entry counts) ---------------------------------------------------
// Window: the decoder uses the first 8192 entries as its history ring; the
// encoder keeps 8192 bytes of history, the current position and 8448 bytes of
// look-ahead (a full refill plus the 256 bytes a match may read past it).
inline constexpr unsigned kWindowEntries = 2 * kWindowSize + kMaxMatch + 1; // 16641
// Tree nodes of a decode table or of a Huffman tree are numbered from the
// alphabet's symbol count; the character code needs at most 509 of them.
inline constexpr unsigned kTreeEntries = 2 * kCharSymbols;                // 1020
inline constexpr unsigned kCharLookupEntries = (1u << kCharTableBits) + 1; // 4097
inline constexpr unsigned kAuxLookupEntries = (1u << kAuxTableBits) + 1;   // 257
inline constexpr unsigned kCharBitLenEntries = kCharSymbols + 1;           // 511
inline constexpr unsigned kAuxBitLenEntries = 129;
inline constexpr unsigned kItemBufEntries = 16385; // the encoder's block buffer (16384 used)
inline constexpr unsigned kItemBufUsed = 16384;
// A group (one flag byte and up to eight 3-byte items) started below this
// always fits in the block buffer.
inline constexpr unsigned kItemBufFlushAt = kItemBufUsed - 3 * 8;      // 16360
inline constexpr unsigned kCharFreqEntries = kTreeEntries;             // symbols, then nodes
inline constexpr unsigned kCharCodeEntries = kCharSymbols + 1;         // 511
inline constexpr unsigned kAuxCodeEntries = 129;
inline constexpr unsigned kBitLenFreqEntries = 2 * kBitLenSymbols;     // 38
inline constexpr unsigned kOffsetFreqEntries = 2 * kOffsetSlots;       // 28
inline constexpr unsigned kHeapEntries = kCharSymbols + 1;             // heap positions 1..510

static_assert(kItemBufFlushAt == 16360);
static_assert(kWindowEntries == 16641 && kCharLookupEntries == 4097);

// --- The match finder's trie ----------------------------------------------------
// Node numbers: 0 none, 1..8191 internal nodes, 8192+b the root of byte b,
// 8192..16383 leaves (a window position with bit 13 set). See
// lh5_match_finder.h for the whole picture.
inline constexpr unsigned kRootBase = kWindowSize;               // 8192
inline constexpr unsigned kLeafBase = kWindowSize;               // 8192
inline constexpr unsigned kNodeEntries = kWindowSize + 256 + 1;  // 8449: nodes and roots
inline constexpr unsigned kLeafEntries = 2 * kWindowSize + 1;    // 16385: nodes and leaves
// Children are found through 16384 hash chains, one bucket head each; the
// bucket of parent q and byte c is (q + 6257c) mod 16384. The step 6257 is
// close to 16384 / phi^2, so that neighbouring byte values (text uses few)
// land far apart around the table instead of in one narrow band, and the
// dense node numbers fill the buckets evenly. One add and one multiply by
// a constant: the bucket is on the critical path of every child lookup.
inline constexpr unsigned kHashBits = 14;
inline constexpr unsigned kBucketEntries = 1u << kHashBits;    // 16384 bucket heads
inline constexpr unsigned kHashByteStep = 6257;
inline constexpr uint16_t kPassUpFlag = 0x8000; // NodePos: not yet passed to the parent
// Links holds two words per node and leaf (ParentOf, ChainNext), then the
// bucket heads: the head of bucket h is word kBucketWord + h.
inline constexpr unsigned kBucketWord = 2 * kLeafEntries;              // 32770: the first head
inline constexpr unsigned kLinkWords = kBucketWord + kBucketEntries;   // 49154

static_assert(((kRootBase + 255) << 8 | 255) < (1u << 24), "a (parent, byte) key has 24 bits");
// The match finder's tables share one block of 16-bit words, so that the
// encoder's loop reaches all of them from a single base register; the byte
// tables take whole words at the end.
inline constexpr unsigned kMatchLinksWord = 0;
inline constexpr unsigned kMatchChainPrevWord = kMatchLinksWord + kLinkWords;
inline constexpr unsigned kMatchNodePosWord = kMatchChainPrevWord + kLeafEntries;
inline constexpr unsigned kMatchNodeDepthWord = kMatchNodePosWord + kNodeEntries;
inline constexpr unsigned kMatchChildCountsWord = kMatchNodeDepthWord + (kNodeEntries + 1) / 2;
inline constexpr unsigned kMatchBlockWords = kMatchChildCountsWord + (kNodeEntries + 1) / 2;

static_assert(kMaxMatch - 1 <= 255, "NodeDepth is 8 bits: a split happens below the full length");
static_assert(kLinkWords <= 0x10000, "ChainPrev names any word of Links in 16 bits");

// --- The encoder's window ----------------------------------------------------
inline constexpr unsigned kFirstPosition = kWindowSize + kMaxMatch; // 8448
inline constexpr unsigned kSlideAt = 2 * kWindowSize;               // 16384
inline constexpr unsigned kMovedBytes = kWindowSize + kMaxMatch;    // 8448 bytes moved down

static_assert(kFirstPosition + kWindowSize == kWindowEntries - 1, "the first fill ends at 16639");

} // namespace lh5
