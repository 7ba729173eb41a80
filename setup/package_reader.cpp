/*
 * Implements the reader. Locate must run first: it sets start_ and end_, and before it end_ is 0,
 * so every later check fails. Each read then compares BytesLeft against end_ before it touches the
 * stream. Fields are scanned in 256-byte pieces, and the stream is then moved back to just behind
 * the `|`. ReadEntry chains the single reads in layout order and steps over the block instead of
 * copying it.
 */
#include "setup/package_reader.h"

#include <cstring>

#include "platform/exceptions.h"

namespace {
// Never returns, so a failed check can end with this call alone.
[[noreturn]] void CutOff(const char* what) {
    throw EReadError(std::string("The setup package is damaged: it ends inside the ") + what);
}

// Byte 0 is the least significant: bytes 10 00 00 00 give 16.
uint32_t GetLE32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
} // namespace

void TPackageReader::Locate() {
    const int64_t size = stream_.Size();
    if (size < pkg::kTrailerSize)
        throw EReadError("No setup package: the file is shorter than the package trailer");
    // The package ends where the trailer begins, so no read ever takes trailer bytes as package
    // data. A 1000-byte file gives end_ = 996.
    end_ = size - pkg::kTrailerSize;
    stream_.SetPosition(end_);
    uint8_t trailer[pkg::kTrailerSize];
    stream_.ReadBuffer(trailer, pkg::kTrailerSize);
    // Read as an unsigned 32-bit value, so it is never negative and only the upper bound needs a
    // check. An offset equal to end_ passes and gives an empty package.
    const int64_t offset = GetLE32(trailer);
    if (offset > end_)
        throw EReadError("No setup package: the package trailer points outside the file");
    start_ = offset;
    stream_.SetPosition(start_);
}

uint8_t TPackageReader::ReadByte(const char* what) {
    uint8_t b;
    if (BytesLeft() < 1 || stream_.Read(&b, 1) != 1) CutOff(what);
    return b;
}

std::string TPackageReader::ReadField(const char* what) {
    // Scan a piece at a time for the terminator, then put the stream back
    // right behind it: the block copy that follows the fields reads on from
    // the stream's position.
    std::string value;
    uint8_t piece[256];
    for (;;) {
        const int64_t left = BytesLeft();
        if (left <= 0) CutOff(what);
        // Capped at the bytes left, so the scan never reads into the trailer, which may itself
        // hold a `|` byte.
        const int32_t want = left < int64_t{sizeof piece} ? static_cast<int32_t>(left)
                                                          : static_cast<int32_t>(sizeof piece);
        const int32_t got = stream_.Read(piece, want);
        if (got <= 0) CutOff(what);
        const void* bar = std::memchr(piece, pkg::kFieldEnd, static_cast<size_t>(got));
        if (bar) {
            const int32_t n = static_cast<int32_t>(static_cast<const uint8_t*>(bar) - piece);
            value.append(reinterpret_cast<const char*>(piece), static_cast<size_t>(n));
            // Moves back over the bytes read past the `|`. With got = 256 and the `|` at n = 10,
            // this seeks 10 + 1 - 256 = -245, which leaves the stream on the byte after the `|`.
            stream_.Seek(n + 1 - got, TSeekOrigin::soCurrent);
            return value;
        }
        value.append(reinterpret_cast<const char*>(piece), static_cast<size_t>(got));
    }
}

void TPackageReader::ReadReserved() { ReadByte("reserved byte"); }

int TPackageReader::ReadRunCode() {
    const uint8_t b = ReadByte("run code");
    if (b < '0' || b > '9') throw EConvertError(msg::NotValidInteger(std::string(1, char(b))));
    return b - '0';
}

uint32_t TPackageReader::ReadBlockSize() {
    uint8_t bytes[pkg::kBlockSizeSize];
    if (BytesLeft() < pkg::kBlockSizeSize ||
        stream_.Read(bytes, pkg::kBlockSizeSize) != pkg::kBlockSizeSize)
        CutOff("block size");
    return GetLE32(bytes);
}

void TPackageReader::ReadBlock(uint32_t size, TMemoryStream& block) {
    block.Clear();
    // Checked before the allocation, so that a hostile size never asks for
    // gigabytes that the file does not hold.
    if (int64_t{size} > BytesLeft()) throw EReadError(msg::StreamRead);
    if (size > 0) {
        block.SetSize(size);
        // In pieces: a size of 2 GiB or more does not fit the stream's count.
        uint8_t* to = block.Memory();
        for (uint32_t done = 0; done < size;) {
            // Reads at most 1 GiB at a time. A 3 GiB block takes three reads.
            const uint32_t n = size - done < (1u << 30) ? size - done : (1u << 30);
            stream_.ReadBuffer(to + done, static_cast<int32_t>(n));
            done += n;
        }
    }
    // Rewound so that the consumer reads the block from its first byte.
    block.SetPosition(0);
}

void TPackageReader::SkipBlock(uint32_t size) {
    if (int64_t{size} > BytesLeft()) throw EReadError(msg::StreamRead);
    // The check above keeps this seek from passing end_.
    stream_.Seek(size, TSeekOrigin::soCurrent);
}

bool TPackageReader::ReadEntry(TPackageEntry& entry) {
    // Reset first, so a false return leaves every other member at its default.
    entry = TPackageEntry{};
    entry.TargetPath = ReadField("target path");
    // An empty target path is the end marker, and nothing behind it is read.
    if (entry.TargetPath.empty()) return false;
    entry.RunCode = ReadRunCode();
    static const char* const kNames[pkg::kShortcutFields] = {
        "Desktop field", "Startup field", "Programs field", "Start Menu field", "SendTo field"};
    for (int i = 0; i < pkg::kShortcutFields; ++i) entry.Shortcuts[i] = ReadField(kNames[i]);
    entry.ReplaceField = ReadField("replace field");
    entry.BlockSize = ReadBlockSize();
    // Taken after the size is read, so this is the file offset of the block's first byte.
    entry.BlockOffset = stream_.Position();
    SkipBlock(entry.BlockSize);
    return true;
}
