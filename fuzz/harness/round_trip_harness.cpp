// Harness of the compress direction: CompressBlock, then ExpandBlock, and the
// data must come back unchanged.
#include <cstring>

#include "fuzz/harness/fuzz_input.h"
#include "fuzz/harness/harness.h"
#include "fuzz/harness/harness_util.h"
#include "squeezer/compress_block.h"
#include "squeezer/methods.h"
#include "squeezer/squeezer.h"

namespace {
// The sizes must match; memcmp is run only when there are bytes to compare.
bool SameBytes(TMemoryStream& a, TMemoryStream& b) {
    return a.Size() == b.Size() &&
           (a.Size() == 0 || std::memcmp(a.Memory(), b.Memory(), a.Size()) == 0);
}

void RoundTrip(const uint8_t* data, size_t size, uint8_t method, const char* name) {
    FuzzInput in(data, size);
    const uint8_t options = in.Byte();
    int32_t key = in.Int32LE();
    // The low two bits give the lock mode 0, 1 or 2; the value 3 gives -1, e.g. options 0x07 gives
    // -1.
    const int32_t lockMode = (options & 3) == 3 ? -1 : options & 3;
    // Without a lock the key is 0; a lock with key 0 gets key 1 instead, so options 0x01 with key
    // 0 codes with key 1.
    if (lockMode <= 0)
        key = 0;
    else if (key == 0)
        key = 1;

    TMemoryStream plain;
    LoadStream(plain, in.Rest(), in.RestSize());
    // The count is taken once, so every compress call codes the same number of bytes.
    const int64_t count = plain.Size();

    // The lambda returns false only when the method's codec is not built. It rethrows the
    // harness's own failures before the general handler can wrap them, and turns any other
    // Exception into a failure.
    auto compress = [&](TSqueezer& sq, TMemoryStream& block) {
        sq.Key = key;
        // Each call reads `plain` from its start, so the stream is rewound after the previous
        // call.
        plain.SetPosition(0);
        try {
            const TCompressResult r = CompressBlock(sq, block, plain, count, method, lockMode);
            // The compressor may fall back to stored, but to no other method.
            if (r.MethodIndex != method && r.MethodIndex != block::kStored)
                throw HarnessFailure(std::string(name) + ": block written with another method");
            if (r.BlockSize != block.Size())
                throw HarnessFailure(std::string(name) + ": reported block size is wrong");
            // An empty input must give an empty block, and an empty block is allowed only for an
            // empty input.
            if ((count == 0) != (block.Size() == 0))
                throw HarnessFailure(std::string(name) + ": empty input must give an empty block");
        } catch (const EMethodNotBuilt&) {
            return false;
        } catch (const HarnessFailure&) {
            throw;
        } catch (const Exception& e) {
            Fail(name, ": compress raised ", e);
        }
        return true;
    };

    TSqueezer first(nullptr);
    TMemoryStream block, again, fresh;
    // When the method is not built, nothing is checked.
    if (!compress(first, block)) return;
    // The coded bytes depend on the input alone: not on what an earlier run
    // left in the workspace, nor on uninitialised table entries.
    compress(first, again);
    TSqueezer second(nullptr);
    compress(second, fresh);
    if (!SameBytes(block, again) || !SameBytes(block, fresh))
        throw HarnessFailure(std::string(name) + ": compressing twice gave different blocks");

    TSqueezer expander(nullptr);
    // The expander needs the same key the block was coded with.
    expander.Key = key;
    TMemoryStream out;
    // CompressBlock leaves the block's position at its end, so it is rewound before expanding.
    block.SetPosition(0);
    try {
        expander.ExpandBlock(out, block);
    } catch (const Exception& e) {
        Fail(name, ": expanding our own block raised ", e);
    }
    if (!SameBytes(out, plain))
        throw HarnessFailure(std::string(name) + ": expanded data differs from the input");
}
} // namespace

// Each target fixes the method and gives the name that its failures carry, which is also the name
// it has in the target table.
void FuzzRoundTripNon(const uint8_t* data, size_t size) {
    RoundTrip(data, size, block::kStored, "round_trip_non");
}
void FuzzRoundTripRle(const uint8_t* data, size_t size) {
    RoundTrip(data, size, block::kRLE, "round_trip_rle");
}
void FuzzRoundTripLh5(const uint8_t* data, size_t size) {
    RoundTrip(data, size, block::kLH5, "round_trip_lh5");
}
void FuzzRoundTripLzh(const uint8_t* data, size_t size) {
    RoundTrip(data, size, block::kLZH, "round_trip_lzh");
}
