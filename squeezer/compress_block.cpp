/*
 * Writes one compressed block. It checks the arguments, writes a header holding the size and lock
 * mode, and codes the data through CodeStream. If the chosen method cannot save space, it falls
 * back to the stored method. A guard object swaps the squeezer's Key and progress handler for the
 * call and restores them afterwards. The wrapped handler records an abort. The method ID and
 * checksum are known only after coding, so the header is then rewritten in place and Dest is left
 * at the block's end.
 */
#include "squeezer/compress_block.h"

#include <cstring>

namespace {
// Restores the component's Key and progress handler however the call ends.
struct SavedSettings {
    // The guard captures Key and the handler before they change; its destructor restores both on a
    // normal return and on every exception.
    explicit SavedSettings(TSqueezer& s) : s_(s), key_(s.Key), progress_(s.OnShowProgress) {}
    ~SavedSettings() {
        s_.Key = key_;
        s_.OnShowProgress = progress_;
    }
    TSqueezer& s_;
    int32_t key_;
    TShowProgressEvent progress_;
};
} // namespace

TCompressResult CompressBlock(TSqueezer& squeezer, TStream& Dest, TStream& Source, int64_t count,
                              uint8_t methodIndex, int32_t lockMode) {
    if (methodIndex >= block::kMethodIDs.size() || methodIndex == block::kCustom)
        throw ECompressArgument("Cannot compress with this method");
    if (lockMode > 0 && squeezer.Key == 0)
        throw ECompressArgument("A locked block needs a non-zero key");
    if (count < 0 || count > INT32_MAX)
        throw ECompressArgument("Input too large for one block (2 GiB at most)");

    TCompressResult result;
    if (count == 0) return result;

    SavedSettings saved(squeezer);
    // Only lock mode 2 keeps the key, since the engine scrambles output whenever Key is non-zero.
    if (lockMode != 2) squeezer.Key = 0;
    bool aborted = false;
    if (saved.progress_) {
        // CodeStream ends quietly when the handler sets -1, so the wrapper forwards each call and
        // notes the abort for the check after coding.
        squeezer.OnShowProgress = [&](int32_t& percent) {
            saved.progress_(percent);
            if (percent == -1) aborted = true;
        };
    }

    const int64_t sourceStart = Source.Position();
    const int64_t blockStart = Dest.Position();
    // The zeroed header keeps ArchiveType 0 (single block); the method and checksum bytes stay
    // zero until the rewrite below.
    uint8_t header[block::kHeaderSize] = {};
    std::memcpy(header, block::kMagic.data(), block::kMagic.size());
    block::PutLE32(header + block::kOffExpandedSize, static_cast<int32_t>(count));
    block::PutLE32(header + block::kOffLockMode, lockMode);

    auto attempt = [&](uint8_t method) {
        Dest.WriteBuffer(header, block::kHeaderSize);
        int32_t checksum = 0;
        const int32_t coded = squeezer.CodeStream(Dest, Source, static_cast<int32_t>(count),
                                                  static_cast<int32_t>(count), method, checksum,
                                                  false, false);
        if (aborted) throw EAbort("Operation aborted");
        result.MethodIndex = method;
        result.Checksum = checksum;
        // For example, 1000 coded bytes give a BlockSize of 1021.
        result.BlockSize = block::kHeaderSize + int64_t{coded};
    };

    try {
        try {
            attempt(methodIndex);
        } catch (const EUnableToCompress&) {
            // Both streams go back to where this block began: Source to its first byte, and Dest
            // truncated so flushed coded bytes are dropped.
            Source.SetPosition(sourceStart);
            Dest.SetSize(blockStart);
            Dest.SetPosition(blockStart);
            attempt(block::kStored);
        }
    } catch (...) {
        // Leave nothing that looks like a block.
        try {
            // A failing truncation is ignored so that the original exception is the one rethrown.
            Dest.SetSize(blockStart);
        } catch (...) {
        }
        throw;
    }

    // Fill in what is known only now: the method and the checksum.
    const std::string_view id = block::kMethodIDs[result.MethodIndex];
    std::memcpy(header + block::kOffMethodID, id.data(), 3);
    block::PutLE32(header + block::kOffChecksum, result.Checksum);
    const int64_t end = Dest.Position();
    Dest.SetPosition(blockStart);
    Dest.WriteBuffer(header, block::kHeaderSize);
    // Returning to the end lets the next block be appended after this one.
    Dest.SetPosition(end);
    return result;
}
