#include "squeezer/squeezer.h"

#include "platform/clock.h"

TSqueezer::TSqueezer(TComponent* owner)
    : TComponent(owner), workspace_(std::make_unique<TSqueezerWorkspace>()) {}

TSqueezer::~TSqueezer() = default;

void TSqueezer::SetTargetPath(const std::string& value) {
    targetPath_ = value;
    if (!targetPath_.empty() && targetPath_.back() != '\\') targetPath_ += '\\';
}

uint8_t TSqueezer::MethodIndexFromID(const std::string& ID) {
    for (size_t i = 0; i < block::kMethodIDs.size(); ++i)
        if (ID == block::kMethodIDs[i]) return static_cast<uint8_t>(i);
    if (OnRecognize) {
        bool recognized = false;
        OnRecognize(ID, recognized);
        if (recognized) return block::kCustom;
    }
    throw EUnrecognizedCompressionMethod(msg::UnrecognizedMethod(ID));
}

void TSqueezer::ExpandBlock(TStream& Dest, TStream& Source) {
    const int64_t start = Source.Position();
    int64_t available = Source.Size() - start;
    if (available < 0) available = 0;

    // 21 bytes or fewer cannot hold a header and coded data: they are data,
    // copied by the stored method (with progress reports) and always accepted.
    if (available < block::kHeaderSize + 1) {
        ExpandAndVerify(Dest, Source, static_cast<int32_t>(available), 0, 0, block::kStored, "",
                        0);
        return;
    }

    uint8_t header[block::kHeaderSize];
    Source.ReadBuffer(header, block::kHeaderSize);
    if (!std::equal(block::kMagic.begin(), block::kMagic.end(), header)) {
        // Not a compressed block: the bytes are passed on unchanged.
        Source.SetPosition(start);
        Dest.CopyFrom(Source, available);
        return;
    }
    if (header[block::kOffArchiveType] != 0) throw EInvalidHeaderArchiveType(msg::InvalidArchiveType);

    const std::string id(reinterpret_cast<const char*>(header + block::kOffMethodID), 3);
    const uint8_t methodIndex = MethodIndexFromID(id);
    const int32_t expandedSize = block::GetLE32(header + block::kOffExpandedSize);
    const int32_t checksum = block::GetLE32(header + block::kOffChecksum);
    const int32_t lockMode = block::GetLE32(header + block::kOffLockMode);
    // The coded count is the rest of the source; the engine counts in 32 bits,
    // and a source beyond 2 GiB is cut there rather than wrapped.
    int64_t coded = available - block::kHeaderSize;
    if (coded > INT32_MAX) coded = INT32_MAX;

    // Grow a memory destination once, so that expansion writes into memory
    // that is already there. A negative size from a damaged header counts as
    // 0: shrinking would lose what the stream held.
    if (auto* mem = Dest.AsMemoryStream()) {
        const int64_t grow = expandedSize > 0 ? expandedSize : 0;
        mem->SetSize(mem->Size() + grow);
    }
    ExpandAndVerify(Dest, Source, static_cast<int32_t>(coded), expandedSize, checksum, methodIndex,
                    id, lockMode);
}

void TSqueezer::ExpandAndVerify(TStream& Dest, TStream& Source, int32_t SourceSize,
                                int32_t ExpandedSize, int32_t StoredChecksum, uint8_t MethodIndex,
                                const std::string& MethodID, int32_t LockMode) {
    if (LockMode > 0 && Key == 0) throw EInvalidKey(msg::InvalidKey);

    int32_t computed = 0;
    const uint32_t startTicks = platform::GetTickCount();
    ElapsedTicks = static_cast<int32_t>(startTicks);
    if (MethodIndex == block::kCustom) {
        if (OnExpand) OnExpand(Dest, Source, SourceSize, ExpandedSize, MethodID, computed);
    } else {
        try {
            CodeStream(Dest, Source, SourceSize, ExpandedSize, MethodIndex, computed, true,
                       LockMode == 2);
        } catch (const ELZHBadDecodeTable&) {
            // A locked block that decodes to garbage was most likely opened
            // with the wrong key.
            if (LockMode > 0) throw EInvalidKey(msg::InvalidKey);
            throw;
        }
    }
    ElapsedTicks = static_cast<int32_t>(platform::GetTickCount() - startTicks);

    if (computed == StoredChecksum) return;
    if (StoredChecksum == 0 && MethodIndex == block::kStored) return;
    if (LockMode <= 0) throw EBadChecksum(msg::BadChecksum);
    if (static_cast<int32_t>(static_cast<uint32_t>(Key) + static_cast<uint32_t>(computed)) ==
        StoredChecksum)
        return;
    throw EInvalidKey(msg::InvalidKey);
}
