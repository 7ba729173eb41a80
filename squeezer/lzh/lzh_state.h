// LZH codec state kept in the workspace.
//
// The eight tables belong to one coding run: LzhExpand and LzhCompress
// allocate them through TLzhTablesGuard (lzh_tables.h) and release them on
// every exit, so outside a run every pointer here is null. Their roles and
// sizes are explained where they are used: the model tables in lzh_model.h,
// the match-tree tables in lzh_match_trees.h, the ring in lzh_constants.h.
// The three model tables lie in one block (NodeFreq holds it; the layout is
// in lzh_constants.h).
//
// The bit fields and the match result are written back by the hot loops when
// a run ends normally; they carry nothing from one run to the next.
#pragma once

#include <cstdint>

struct TLzhState {
    uint8_t* Ring = nullptr;       // ring buffer, plus the encoder's copy of its start
    int16_t* TreeLeft = nullptr;   // encoder match trees: the top link of each tree
    int16_t* TreeRight = nullptr;  // encoder match trees: both links of each position, side by side
    int16_t* TreeParent = nullptr; // encoder match trees: position or root above
    uint8_t* PrefixLen = nullptr;  // encoder match trees: key bytes shared with the parent
    uint16_t* NodeFreq = nullptr;  // model: frequency of each node, plus a stop value
    int16_t* NodeParent = nullptr; // model: parent of each node, then the leaf of each symbol
    int16_t* NodeChild = nullptr;  // model: first child of an inner node, or leaf mark + symbol

    uint16_t OutBitBuf = 0;  // encoder: pending bits, the first in bit 15
    uint8_t OutBitCount = 0; // encoder: number of pending bits (0-7 between symbols)
    uint16_t InBitBuf = 0;   // decoder: bits read but not used, the next in bit 15
    uint8_t InBitCount = 0;  // decoder: number of those bits
    uint16_t MatchOffset = 0; // encoder: distance back minus one of the best match
    uint16_t MatchLength = 0; // encoder: length of the best match (0 or 3-60)
};
