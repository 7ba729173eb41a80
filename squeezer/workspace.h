// The coding engine's state and its byte source and sink.
//
// Every method routine runs inside CodeStream (engine.cpp) and sees nothing
// but this workspace: it takes input bytes from GetSourceByte, tests
// EndOfInput after each call, and hands output bytes to PutSinkByte. The
// engine does the buffering (two 8192-byte buffers), the byte sums that make
// the checksum, the XOR scrambling with the key, the output limit and the
// progress reports around those two calls.
//
// GetSourceByte and PutSinkByte run once per byte of every method, so their
// common path is inline: a pointer compare, a load or store and a sum. The
// buffer refill and flush are out of line.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/streams.h"
#include "squeezer/exceptions.h"
#include "squeezer/lh5/lh5_state.h"
#include "squeezer/lzh/lzh_state.h"

// Progress report and abort request: the handler may leave -1 to abort.
using TShowProgressEvent = std::function<void(int32_t& PercentageDone)>;

inline constexpr int32_t kChunkSize = 8192; // bytes per refill and per flush

class TSqueezerWorkspace : public TObject {
public:
    // Common fields, set by CodeStream before a routine runs.
    bool FirstByte = false;
    bool EndOfInput = false;
    bool InRun = false;
    uint8_t* InBuffer = nullptr;
    uint8_t* OutBuffer = nullptr;
    const uint8_t* InEnd = nullptr;
    const uint8_t* InCursor = nullptr;
    uint8_t* OutEnd = nullptr;
    uint8_t* OutCursor = nullptr;
    TStream* Source = nullptr;
    TStream* Sink = nullptr;
    uint8_t PrevByte = 0;
    int32_t RunCount = 0;
    uint32_t InSum = 0;  // wraps modulo 2^32
    uint32_t OutSum = 0; // wraps modulo 2^32
    int32_t InRemaining = 0;
    int32_t ChunkSize = 0;
    int32_t InTotal = 0;
    int32_t OutCount = 0;
    bool XorInput = false;
    bool XorOutput = false;
    uint8_t KeyBytes[4] = {0, 0, 0, 0};
    int16_t KeyIndex = 0;
    int32_t OutLimit = 0;
    TShowProgressEvent Progress;

    // Codec state: each codec sets up and releases its own part.
    TLzhState Lzh;
    TLh5State Lh5;
};

// Out-of-line halves of the byte source and sink (engine.cpp).
uint8_t RefillSource(TSqueezerWorkspace& w); // refill, then deliver the first byte
void FlushFullSink(TSqueezerWorkspace& w);   // yield, write all 8192 bytes, rewind
[[noreturn]] void RaiseUnableToCompress();

// XORs B with the next key byte (least significant first) and advances the
// index modulo 4. One index serves both directions: at most one of XorInput
// and XorOutput is ever set.
inline uint8_t KeyXorByte(TSqueezerWorkspace& w, uint8_t b) {
    b ^= w.KeyBytes[w.KeyIndex];
    w.KeyIndex = static_cast<int16_t>((w.KeyIndex + 1) & 3);
    return b;
}

// Returns the next input byte. When none can be delivered (input used up, a
// read of 0 bytes, or an abort from the progress handler) it returns 0 with
// EndOfInput set; a call that finds a byte in the buffer leaves EndOfInput
// as it was.
inline uint8_t GetSourceByte(TSqueezerWorkspace& w) {
    if (w.InCursor == w.InEnd) [[unlikely]]
        return RefillSource(w);
    uint8_t b = *w.InCursor++;
    w.InSum += b;
    if (w.XorInput) [[unlikely]]
        b = KeyXorByte(w, b);
    return b;
}

// Appends B to the output. Raises EUnableToCompress, before counting or
// storing anything, when the output limit is used up. A full buffer is written
// only when the next byte arrives.
inline void PutSinkByte(TSqueezerWorkspace& w, uint8_t b) {
    if (w.OutLimit <= 0) [[unlikely]]
        RaiseUnableToCompress();
    --w.OutLimit;
    if (w.OutCursor == w.OutEnd) [[unlikely]]
        FlushFullSink(w);
    if (w.XorOutput) [[unlikely]]
        b = KeyXorByte(w, b);
    *w.OutCursor++ = b;
    w.OutSum += b;
    ++w.OutCount;
}

// (Done * 100) div Total for Total <= 100000, else Done div (Total div 100).
int32_t PercentOf(int32_t done, int32_t total);
