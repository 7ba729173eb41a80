// Allocation and release of the LZH codec's tables (see lzh_tables.h).
#include "squeezer/lzh/lzh_tables.h"

#include "squeezer/codec_tables.h"
#include "squeezer/lzh/lzh_constants.h"
#include "squeezer/workspace.h"

void LzhFreeTables(TSqueezerWorkspace& w) {
    TLzhState& t = w.Lzh;
    ReleaseTable(t.TreeRight);
    ReleaseTable(t.TreeLeft);
    ReleaseTable(t.TreeParent);
    ReleaseTable(t.PrefixLen);
    ReleaseTable(t.Ring);
    // The model block is held by NodeFreq; the other two point into it.
    t.NodeChild = nullptr;
    t.NodeParent = nullptr;
    ReleaseTable(t.NodeFreq);
}

TLzhTablesGuard::TLzhTablesGuard(TSqueezerWorkspace& w) : w_(w) {
    using namespace lzh;
    TLzhState& t = w.Lzh;
    t.Ring = nullptr;
    t.TreeLeft = t.TreeRight = t.TreeParent = nullptr;
    t.PrefixLen = nullptr;
    t.NodeFreq = nullptr;
    t.NodeParent = t.NodeChild = nullptr;
    try {
        AllocateTable(t.TreeRight, kTreeRightEntries);
        AllocateTable(t.TreeLeft, kTreeLeftEntries);
        AllocateTable(t.TreeParent, kTreeParentEntries);
        AllocateTable(t.PrefixLen, kPrefixLenEntries);
        AllocateTable(t.Ring, kRingEntries);
        AllocateTable(t.NodeFreq, kModelEntries);
        t.NodeParent = reinterpret_cast<int16_t*>(t.NodeFreq + kModelParentAt);
        t.NodeChild = reinterpret_cast<int16_t*>(t.NodeFreq + kModelChildAt);
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        LzhFreeTables(w);
        throw;
    }
}

TLzhTablesGuard::~TLzhTablesGuard() { LzhFreeTables(w_); }
