// Allocation and release of the LH5 codec's tables (see lh5_tables.h).
#include "squeezer/lh5/lh5_tables.h"

#include "squeezer/codec_tables.h"
#include "squeezer/workspace.h"

using namespace lh5;

// Clears the five match-finder pointers only after MatchBlock is released, because they are views
// into that one block and own nothing of their own.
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
    ReleaseTable(s.MatchBlock);
    s.NodeDepth = s.ChildCounts = nullptr;
    s.NodePos = s.Links = s.ChainPrev = nullptr;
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
            AllocateTable(s.MatchBlock, kMatchBlockWords);
            // These five views sit at fixed word offsets inside MatchBlock, so releasing
            // MatchBlock alone frees all of them.
            s.Links = s.MatchBlock + kMatchLinksWord;
            s.ChainPrev = s.MatchBlock + kMatchChainPrevWord;
            s.NodePos = s.MatchBlock + kMatchNodePosWord;
            // (bytes of a 16-bit block: byte access may alias any object)
            s.NodeDepth = reinterpret_cast<uint8_t*>(s.MatchBlock + kMatchNodeDepthWord);
            s.ChildCounts = reinterpret_cast<uint8_t*>(s.MatchBlock + kMatchChildCountsWord);
        } else {
            AllocateTable(s.CharLookup, kCharLookupEntries);
        }
    } catch (...) {
        // Releases whatever was allocated before the failure, then rethrows the same exception to
        // the caller.
        FreeLh5Tables(w);
        throw;
    }
    // The bit I/O fields are reset only once every allocation has succeeded.
    s.BitWindow = 0;
    s.PendingByte = 0;
    s.SymbolsLeft = 0;
    // The encoder counts free positions in its pending byte, so 8 means an empty byte. The decoder
    // counts unread bits, so 0 means none held yet.
    s.PendingBits = forEncoder ? 8 : 0;
    s.TreeDepth = 0;
}

TLh5TablesGuard::TLh5TablesGuard(TSqueezerWorkspace& w, bool forEncoder) : w_(w) {
    AllocLh5Tables(w, forEncoder);
}

// Runs on normal and exceptional exit alike, so no table outlives the run.
TLh5TablesGuard::~TLh5TablesGuard() { FreeLh5Tables(w_); }
