// Allocation and release of the LH5 codec's tables (see lh5_tables.h).
#include "squeezer/lh5/lh5_tables.h"

#include <cstdlib>

#include "squeezer/workspace.h"

using namespace lh5;

namespace {
template <typename T>
void Allocate(T*& table, unsigned entries) {
    table = static_cast<T*>(std::malloc(sizeof(T) * entries));
    if (!table) throw EOutOfMemory(msg::OutOfMemory);
}

template <typename T>
void Release(T*& table) {
    std::free(table);
    table = nullptr;
}
} // namespace

void FreeLh5Tables(TSqueezerWorkspace& w) {
    TLh5State& s = w.Lh5;
    Release(s.Window);
    Release(s.ZeroChild);
    Release(s.OneChild);
    Release(s.AuxLookup);
    Release(s.CharBitLen);
    Release(s.CharLookup);
    Release(s.ItemBuf);
    Release(s.CharFreq);
    Release(s.CharCodes);
    Release(s.AuxCodes);
    Release(s.NodeDepth);
    Release(s.ChildCounts);
    Release(s.NodePos);
    Release(s.Links);
    Release(s.ChainPrev);
}

void AllocLh5Tables(TSqueezerWorkspace& w, bool forEncoder) {
    TLh5State& s = w.Lh5;
    try {
        Allocate(s.Window, kWindowEntries);
        Allocate(s.ZeroChild, kTreeEntries);
        Allocate(s.OneChild, kTreeEntries);
        Allocate(s.AuxLookup, kAuxLookupEntries);
        Allocate(s.CharBitLen, kCharBitLenEntries);
        if (forEncoder) {
            Allocate(s.ItemBuf, kItemBufEntries);
            Allocate(s.CharFreq, kCharFreqEntries);
            Allocate(s.CharCodes, kCharCodeEntries);
            Allocate(s.AuxCodes, kAuxCodeEntries);
            Allocate(s.NodeDepth, kNodeEntries);
            Allocate(s.ChildCounts, kNodeEntries);
            Allocate(s.NodePos, kNodeEntries);
            Allocate(s.Links, kLinkWords);
            Allocate(s.ChainPrev, kLeafEntries);
        } else {
            Allocate(s.CharLookup, kCharLookupEntries);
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
