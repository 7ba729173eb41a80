// The coding engine: CodeStream and the out-of-line halves of the byte source
// and sink. See workspace.h for the contract the method routines rely on.
#include <cstdlib>

#include "platform/clock.h"
#include "squeezer/lh5/lh5.h"
#include "squeezer/lzh/lzh.h"
#include "squeezer/methods.h"
#include "squeezer/squeezer.h"

int32_t PercentOf(int32_t done, int32_t total) {
    // Below 100000 the product done * 100 cannot overflow 32 bits; above it the
    // division goes first, trading a little precision for range.
    if (total <= 100000) return (done * 100) / total;
    return done / (total / 100);
}

[[noreturn]] void RaiseUnableToCompress() { throw EUnableToCompress(msg::UnableToCompress); }

uint8_t RefillSource(TSqueezerWorkspace& w) {
    w.EndOfInput = true;
    if (w.InRemaining == 0) return 0;
    if (w.InRemaining < w.ChunkSize) w.ChunkSize = w.InRemaining;
    const int32_t n = w.Source->Read(w.InBuffer, w.ChunkSize);
    w.InRemaining -= n;
    if (n <= 0) return 0;
    w.InEnd = w.InBuffer + n;
    w.InCursor = w.InBuffer;
    if (w.Progress) {
        w.InTotal += n;
        int32_t percent = PercentOf(w.InTotal, w.InTotal + w.InRemaining);
        w.Progress(percent);
        // An abort leaves the chunk in the buffer but reports the end of input.
        if (percent == -1) return 0;
    }
    platform::Sleep(0);
    w.EndOfInput = false;
    return GetSourceByte(w);
}

void FlushFullSink(TSqueezerWorkspace& w) {
    platform::Sleep(0);
    w.Sink->WriteBuffer(w.OutBuffer, kChunkSize);
    w.OutCursor = w.OutBuffer;
}

namespace {
// The two 8192-byte buffers of one run, freed on every exit.
struct RunBuffers {
    explicit RunBuffers(TSqueezerWorkspace& w) : w_(w) {
        w.InBuffer = static_cast<uint8_t*>(std::malloc(kChunkSize));
        w.OutBuffer = static_cast<uint8_t*>(std::malloc(kChunkSize));
        if (!w.InBuffer || !w.OutBuffer) {
            Release();
            throw EOutOfMemory(msg::OutOfMemory);
        }
    }
    ~RunBuffers() { Release(); }
    void Release() {
        std::free(w_.InBuffer);
        std::free(w_.OutBuffer);
        w_.InBuffer = w_.OutBuffer = nullptr;
        w_.InCursor = w_.InEnd = nullptr;
        w_.OutCursor = w_.OutEnd = nullptr;
    }
    TSqueezerWorkspace& w_;
};
} // namespace

int32_t TSqueezer::CodeStream(TStream& Sink, TStream& Source, int32_t SourceSize,
                              int32_t ExpandedSize, uint8_t MethodIndex, int32_t& Checksum,
                              bool Expanding, bool KeyedData) {
    TSqueezerWorkspace& w = *workspace_;
    w.Progress = OnShowProgress;
    if (OnShowProgress) {
        int32_t percent = 0;
        OnShowProgress(percent);
        if (percent == -1) return 0;
    }
    w.Source = &Source;
    w.Sink = &Sink;
    {
        RunBuffers buffers(w);
        w.InEnd = w.InCursor = w.InBuffer;
        w.OutEnd = w.OutBuffer + kChunkSize;
        w.OutCursor = w.OutBuffer;
        w.EndOfInput = false;
        w.FirstByte = true;
        w.PrevByte = 0;
        w.InRun = false;
        w.RunCount = 0;
        // A negative size from a damaged header reads nothing.
        w.InRemaining = SourceSize > 0 ? SourceSize : 0;
        w.ChunkSize = kChunkSize;
        w.InSum = w.OutSum = 0;
        w.InTotal = 0;
        if (Expanding)
            w.OutLimit = INT32_MAX;
        else
            w.OutLimit = static_cast<int32_t>(
                std::clamp<int64_t>(int64_t{SourceSize} - CompressMargin, INT32_MIN, INT32_MAX));
        w.XorOutput = !Expanding && Key != 0;
        w.XorInput = Expanding && Key != 0 && KeyedData;
        for (int i = 0; i < 4; ++i)
            w.KeyBytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(Key) >> (8 * i));
        w.KeyIndex = 0;
        w.OutCount = 0;

        switch (MethodIndex) {
        case block::kStored: StoreCopy(w); break;
        case block::kRLE: Expanding ? RLEDecode(w) : RLEEncode(w); break;
        case block::kLZH: Expanding ? LzhExpand(w, ExpandedSize) : LzhCompress(w); break;
        case block::kLH5: Expanding ? Lh5Expand(w, ExpandedSize) : Lh5Compress(w); break;
        default: break; // "CUS" and unknown indices: no routine, the sums stay 0
        }
        Checksum = static_cast<int32_t>(Expanding ? w.OutSum : w.InSum);
        if (w.OutCursor != w.OutBuffer)
            Sink.WriteBuffer(w.OutBuffer, static_cast<int32_t>(w.OutCursor - w.OutBuffer));
    }
    if (OnShowProgress) {
        int32_t percent = 100;
        OnShowProgress(percent);
    }
    return w.OutCount;
}
