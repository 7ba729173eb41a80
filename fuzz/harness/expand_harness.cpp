// Harnesses of the expand direction: ExpandBlock on whole blocks, and each
// decoder alone through CodeStream.
#include <cstring>
#include <memory>

#include "fuzz/harness/bounded_sink.h"
#include "fuzz/harness/fuzz_input.h"
#include "fuzz/harness/harness.h"
#include "fuzz/harness/harness_util.h"
#include "squeezer/block_format.h"
#include "squeezer/methods.h"
#include "squeezer/squeezer.h"

namespace {
// Bounds of the destinations. A hostile header can ask the LZ decoders for
// 2 GiB from two coded bytes; past a few 64 KiB blocks of zero bits nothing
// new happens, and under the sanitizers LZH decodes only about 1 MB/s, so
// the bounds stay small to keep the fuzzer fast. A header that asks for
// more than the memory bound meets EOutOfMemory at once.
constexpr int64_t kSinkBound = int64_t{128} << 10; // 128 KiB
constexpr int64_t kMemoryBound = int64_t{1} << 20; // 1 MiB

// The exception classes expansion may raise for bad input. EUnableToCompress
// is not among them: expanding runs with no output limit.
bool IsExpandRefusal(const Exception& e) {
    return IsA<ELZHBadDecodeTable>(e) || IsA<EUnrecognizedCompressionMethod>(e) ||
           IsA<EInvalidHeaderArchiveType>(e) || IsA<EBadChecksum>(e) || IsA<EInvalidKey>(e) ||
           IsA<EOutOfMemory>(e) || IsA<EMethodNotBuilt>(e);
}

uint32_t SumOf(const uint8_t* p, int64_t n) {
    uint32_t s = 0;
    for (int64_t i = 0; i < n; ++i)
        s += p[i];
    return s;
}
} // namespace

void FuzzExpandBlock(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t options = in.Byte();
    const int32_t key = in.Int32LE();
    const bool recognizeAll = options & 1;
    const bool abortAtReport = options & 2;
    const int abortReport = options >> 4;
    const bool toSink = options & 4;

    MaxCapacityGuard cap(kMemoryBound);
    TMemoryStream source;
    LoadStream(source, in.Rest(), in.RestSize());
    const int64_t available = source.Size();

    TSqueezer sq(nullptr);
    sq.Key = key;
    if (recognizeAll) sq.OnRecognize = [](const std::string&, bool& ok) { ok = true; };
    int reports = 0;
    bool aborted = false;
    if (abortAtReport) {
        sq.OnShowProgress = [&](int32_t& percent) {
            if (reports++ == abortReport && percent != 100) {
                percent = -1;
                aborted = true;
            }
        };
    }

    TMemoryStream memory;
    TBoundedSink sink(kSinkBound);
    TStream& dest = toSink ? static_cast<TStream&>(sink) : memory;
    // What reached the destination: a memory destination was grown with
    // zeros before the expansion, and zeros do not change a sum.
    auto written = [&] { return toSink ? sink.Count() : memory.Size(); };
    auto writtenSum = [&] { return toSink ? sink.Sum() : SumOf(memory.Memory(), memory.Size()); };

    const bool hasHeader = available > block::kHeaderSize &&
                           std::memcmp(source.Memory(), block::kMagic.data(), 5) == 0;
    try {
        sq.ExpandBlock(dest, source);
    } catch (const SinkBoundReached&) {
        return;
    } catch (const Exception& e) {
        if (!IsExpandRefusal(e)) Fail("expand_block", ": unexpected ", e);
        // Header problems come before anything is written.
        if ((IsA<EUnrecognizedCompressionMethod>(e) || IsA<EInvalidHeaderArchiveType>(e)) &&
            written() != 0)
            throw HarnessFailure("expand_block: output before a header refusal");
        return;
    }

    if (!hasHeader) {
        // Data, not a block: copied unchanged (unless the progress handler
        // stopped the stored copy of a short source).
        if (aborted) return;
        if (written() != available || writtenSum() != SumOf(source.Memory(), available))
            throw HarnessFailure("expand_block: data without a header not copied unchanged");
        if (!toSink && available > 0 &&
            std::memcmp(memory.Memory(), source.Memory(), available) != 0)
            throw HarnessFailure("expand_block: data without a header not copied unchanged");
        return;
    }

    // A block was accepted: the decision table must allow it for the bytes
    // that were written.
    const uint8_t* h = source.Memory();
    const int32_t stored = block::GetLE32(h + block::kOffChecksum);
    const int32_t lock = block::GetLE32(h + block::kOffLockMode);
    const bool isStored = std::memcmp(h + block::kOffMethodID, "NON", 3) == 0;
    const int32_t sum = static_cast<int32_t>(writtenSum());
    if (lock > 0 && key == 0)
        throw HarnessFailure("expand_block: locked block accepted without a key");
    const bool rowOk = sum == stored || (stored == 0 && isStored) ||
                       (lock > 0 && static_cast<int32_t>(static_cast<uint32_t>(key) +
                                                         static_cast<uint32_t>(sum)) == stored);
    if (!rowOk) throw HarnessFailure("expand_block: block accepted against its checksum");
}

namespace {
// Runs one decoder on [ExpandedSize][coded data]. `overshoot` is the most a
// decoder may write past the expanded size (its last match is copied whole),
// or -1 for a method that ignores the size and runs to the end of its input.
void DecodeAlone(const uint8_t* data, size_t size, uint8_t method, int64_t overshoot,
                 const char* name) {
    FuzzInput in(data, size);
    const int32_t expandedSize = in.Int32LE();
    TMemoryStream source;
    LoadStream(source, in.Rest(), in.RestSize());

    TSqueezer sq(nullptr);
    TBoundedSink sink(kSinkBound);
    int32_t checksum = 0;
    int32_t produced = 0;
    try {
        produced = sq.CodeStream(sink, source, static_cast<int32_t>(source.Size()), expandedSize,
                                 method, checksum, true, false);
    } catch (const SinkBoundReached&) {
        return;
    } catch (const Exception& e) {
        if (!IsA<ELZHBadDecodeTable>(e) && !IsA<EOutOfMemory>(e) && !IsA<EMethodNotBuilt>(e))
            Fail(name, ": unexpected ", e);
        return;
    }
    // The engine's own books must agree with what reached the sink.
    if (produced != sink.Count() || static_cast<uint32_t>(checksum) != sink.Sum())
        throw HarnessFailure(std::string(name) + ": count or checksum differs from the output");
    if (overshoot < 0) return; // RLE runs to the end of its input
    // The LZ decoders stop at the expanded size, past it only to finish a match.
    const int64_t want = expandedSize > 0 ? expandedSize : 0;
    if (produced < want || produced > want + overshoot)
        throw HarnessFailure(std::string(name) + ": produced " + std::to_string(produced) +
                             " bytes for an expanded size of " + std::to_string(expandedSize));
}
} // namespace

// Matches are at most 256 bytes (LH5) and 60 bytes (LZH) long.
void FuzzLh5Decode(const uint8_t* data, size_t size) {
    DecodeAlone(data, size, block::kLH5, 255, "lh5_decode");
}
void FuzzLzhDecode(const uint8_t* data, size_t size) {
    DecodeAlone(data, size, block::kLZH, 59, "lzh_decode");
}
void FuzzRleDecode(const uint8_t* data, size_t size) {
    DecodeAlone(data, size, block::kRLE, -1, "rle_decode");
}
