// Allocation and release of the LH5 codec's tables.
//
// A run (one Lh5Expand or Lh5Compress call) allocates its tables at the start
// and releases them on every exit, so nothing of one run survives into the
// next. Contents are not cleared: each algorithm initialises what it reads.
// The decoder needs about 29 KB, the encoder about 194 KB; nothing else is
// allocated per block or per byte.
#pragma once

class TSqueezerWorkspace;

// Allocates the tables of one direction and resets the bit I/O fields
// (BitWindow, PendingByte, SymbolsLeft to 0; PendingBits to 0 for the decoder
// and 8 for the encoder) and the encoder's TreeDepth. A failed allocation
// releases what was allocated and raises EOutOfMemory.
void AllocLh5Tables(TSqueezerWorkspace& w, bool forEncoder);

// Releases each table whose pointer is set and clears the pointer; safe after
// a partial allocation and when nothing is allocated.
void FreeLh5Tables(TSqueezerWorkspace& w);

// Holds the tables for the lifetime of one run: allocates in the constructor,
// releases in the destructor (normal and exceptional exit alike).
class TLh5TablesGuard {
public:
    TLh5TablesGuard(TSqueezerWorkspace& w, bool forEncoder);
    ~TLh5TablesGuard();
    TLh5TablesGuard(const TLh5TablesGuard&) = delete;
    TLh5TablesGuard& operator=(const TLh5TablesGuard&) = delete;

private:
    TSqueezerWorkspace& w_;
};
