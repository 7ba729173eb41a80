// Allocation and release of the LH5 codec's tables (see lh5_tables.h).
#include "squeezer/lh5/lh5_tables.h"

#include "squeezer/codec_tables.h"
#include "squeezer/workspace.h"

using namespace lh5;

void FreeLh5Tables(TSqueezerWorkspace& w) {
    TLh5State& s = w.Lh5;
    ReleaseTable(s.Window);
    ReleaseTable(s.ZeroChild);
    ReleaseTable(s.OneChild);
    ReleaseTable(s.AuxLookup);
    ReleaseTable(s.CharBitLen);
    ReleaseTable(s.CharLookup);
    ReleaseTable(s.ItemBuf);
    ReleaseTable(s.CharFreq);
    ReleaseTable(s.CharCodes);
    ReleaseTable(s.AuxCodes);
    ReleaseTable(s.NodeDepth);
    ReleaseTable(s.ChildCounts);
    ReleaseTable(s.NodePos);
    ReleaseTable(s.Links);
    ReleaseTable(s.ChainPrev);
}

void AllocLh5Tables(TSqueezerWorkspace& w, bool forEncoder) {
    TLh5State& s = w.Lh5;
    try {
        AllocateTable(s.Window, kWindowEntries);
        AllocateTable(s.ZeroChild, kTreeEntries);
        AllocateTable(s.OneChild, kTreeEntries);
        AllocateTable(s.AuxLookup, kAuxLookupEntries);
        AllocateTable(s.CharBitLen, kCharBitLenEntries);
        if (forEncoder) {
            AllocateTable(s.ItemBuf, kItemBufEntries);
            AllocateTable(s.CharFreq, kCharFreqEntries);
            AllocateTable(s.CharCodes, kCharCodeEntries);
            AllocateTable(s.AuxCodes, kAuxCodeEntries);
            AllocateTable(s.NodeDepth, kNodeEntries);
            AllocateTable(s.ChildCounts, kNodeEntries);
            AllocateTable(s.NodePos, kNodeEntries);
            AllocateTable(s.Links, kLinkWords);
            AllocateTable(s.ChainPrev, kLeafEntries);
        } else {
            AllocateTable(s.CharLookup, kCharLookupEntries);
        }
    } catch (...) {
        FreeLh5Tables(w);
        throw;
    }
    s.BitWindow = 0;
    s.PendingByte = 0;
    s.SymbolsLeft = 0;
    s.PendingBits = forEncoder ? 8 : 0;
    s.TreeDepth = 0;
}

TLh5TablesGuard::TLh5TablesGuard(TSqueezerWorkspace& w, bool forEncoder) : w_(w) {
    AllocLh5Tables(w, forEncoder);
}

TLh5TablesGuard::~TLh5TablesGuard() { FreeLh5Tables(w_); }
