// Allocation and release of the LZH codec's tables (see lzh_tables.h).
#include "squeezer/lzh/lzh_tables.h"

#include <cstdlib>

#include "squeezer/lzh/lzh_constants.h"
#include "squeezer/workspace.h"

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

void LzhFreeTables(TSqueezerWorkspace& w) {
    TLzhState& t = w.Lzh;
    Release(t.TreeRight);
    Release(t.TreeLeft);
    Release(t.TreeParent);
    Release(t.PrefixLen);
    Release(t.Ring);
    Release(t.NodeChild);
    Release(t.NodeParent);
    Release(t.NodeFreq);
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
        Allocate(t.TreeRight, kTreeRightEntries);
        Allocate(t.TreeLeft, kTreeLeftEntries);
        Allocate(t.TreeParent, kTreeParentEntries);
        Allocate(t.PrefixLen, kPrefixLenEntries);
        Allocate(t.Ring, kRingEntries);
        Allocate(t.NodeChild, kNodeChildEntries);
        Allocate(t.NodeParent, kNodeParentEntries);
        Allocate(t.NodeFreq, kNodeFreqEntries);
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        LzhFreeTables(w);
        throw;
    }
}

TLzhTablesGuard::~TLzhTablesGuard() { LzhFreeTables(w_); }
