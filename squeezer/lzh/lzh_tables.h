// Allocation and release of the LZH codec's eight tables.
//
// Every run allocates all eight (the decoder uses only the ring and the model
// tables, but both drivers share one setup) and releases them on every exit,
// normal or by exception, so nothing of one block survives into the next and
// no table stays allocated after EUnableToCompress or a stream error. The
// contents are not cleared here: each algorithm initialises what it reads.
#pragma once

class TSqueezerWorkspace;

// Releases each table whose reference is set, in the order TreeRight,
// TreeLeft, TreeParent, PrefixLen, Ring and the model block (held by
// NodeFreq), and clears every reference. Safe after a partial allocation and when nothing is
// allocated.
void LzhFreeTables(TSqueezerWorkspace& w);

// Holds the tables for the lifetime of one LzhExpand or LzhCompress call.
// The constructor clears the eight references and then allocates TreeRight,
// TreeLeft, TreeParent, PrefixLen, Ring and the model block in that order,
// the block holding NodeFreq, NodeParent and NodeChild at the offsets of
// lzh_constants.h; a failed allocation releases what was already allocated and
// raises EOutOfMemory. The destructor calls LzhFreeTables.
class TLzhTablesGuard {
public:
    explicit TLzhTablesGuard(TSqueezerWorkspace& w);
    ~TLzhTablesGuard();
    TLzhTablesGuard(const TLzhTablesGuard&) = delete;
    TLzhTablesGuard& operator=(const TLzhTablesGuard&) = delete;

private:
    TSqueezerWorkspace& w_;
};
