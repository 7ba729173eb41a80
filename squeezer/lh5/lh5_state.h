// LH5 codec state kept in the workspace: the tables of one run (allocated by
// AllocLh5Tables, released by FreeLh5Tables; null between runs), the small
// tables that live in the record itself, the bit I/O fields and the encoder's
// and match finder's scalars. Entry counts are in lh5_constants.h.
//
// The decoder uses Window (first 8192 entries), ZeroChild, OneChild,
// AuxLookup, CharBitLen, CharLookup, AuxBitLen and the bit-input fields. The
// encoder uses everything else plus Window, the trees, CharBitLen and
// AuxBitLen; it never uses the lookup tables.
#pragma once

#include <cstdint>

#include "squeezer/lh5/lh5_constants.h"

struct TLh5State {
    // --- Tables allocated per run (both directions) ---
    uint8_t* Window = nullptr;     // decoder: history ring; encoder: history + look-ahead
    uint16_t* ZeroChild = nullptr; // per tree node, the branch for a 0 bit
    uint16_t* OneChild = nullptr;  // per tree node, the branch for a 1 bit
    uint16_t* AuxLookup = nullptr; // 256-entry direct table of the current auxiliary code
    uint8_t* CharBitLen = nullptr; // code length of each character symbol
    // --- Decoder only ---
    uint16_t* CharLookup = nullptr; // 4096-entry direct table of the character code
    // --- Encoder only ---
    uint8_t* ItemBuf = nullptr;    // block buffer: flag bytes and items
    uint16_t* CharFreq = nullptr;  // character symbol frequencies, then tree nodes
    uint16_t* CharCodes = nullptr; // character code words, left-aligned
    uint16_t* AuxCodes = nullptr;  // auxiliary code words, left-aligned
    // --- Match finder (encoder only): one block, the five tables inside it ---
    uint16_t* MatchBlock = nullptr; // owns the tables below (layout in lh5_constants.h)
    uint8_t* NodeDepth = nullptr;   // string length of an internal node; 1 for a root
    uint8_t* ChildCounts = nullptr; // children of a node
    uint16_t* NodePos = nullptr;    // a recent position of a node's string (+ pass-up flag)
    uint16_t* Links = nullptr;      // parent and next chain entry of each node and leaf, then the
                                    // first entry of each hash chain (see lh5_match_finder.h)
    uint16_t* ChainPrev = nullptr;  // where in Links the link to an entry is kept

    // --- Tables inside the record ---
    uint8_t AuxBitLen[lh5::kAuxBitLenEntries] = {};     // lengths of the current auxiliary code
    uint16_t BitLenFreq[lh5::kBitLenFreqEntries] = {};  // encoder: bit-length symbols, then nodes
    uint16_t OffsetFreq[lh5::kOffsetFreqEntries] = {};  // encoder: offset slots, then nodes
    uint16_t Heap[lh5::kHeapEntries] = {};              // encoder: Huffman construction heap
    uint16_t DepthCount[lh5::kMaxCodeLen + 1] = {};     // encoder: symbols per code length

    // --- Bit I/O ---
    uint16_t BitWindow = 0;  // decoder: the next 16 bits, the first in bit 15
    uint8_t PendingByte = 0; // decoder: unread bits at the top; encoder: bits placed from the top
    uint8_t PendingBits = 0; // decoder: bits left in PendingByte; encoder: free positions left
    uint16_t SymbolsLeft = 0; // decoder: character symbols left in the current block

    // --- Encoder driver ---
    uint16_t CurPos = 0;   // window index of the current position
    uint16_t ItemPos = 0;  // next free byte of ItemBuf
    uint16_t FlagBit = 0;  // bit of the current flag byte for the next item
    uint16_t FlagPos = 0;  // ItemBuf index of the current flag byte
    int16_t Lookahead = 0; // input bytes at and after CurPos
    uint8_t TreeDepth = 0; // depth counter of the code-length tally

    // --- Match finder ---
    uint16_t BestPos = 0;  // window index of the longest earlier match
    uint16_t BestLen = 0;  // its length
    uint16_t FreeNode = 0; // head of the free list of internal nodes
};
