// Reads a setup package (layout in package_layout.h) item by item from the
// installer file, for the install run and for the publisher's tools.
//
// The reader never trusts the bytes: every item is checked against the end
// of the package (the first byte of the trailer) before it is taken, so a
// damaged or hostile file ends in a clear exception, never in a wait for a
// terminator that never comes, and never in an allocation larger than the
// file itself.
//
// Position: after each call the stream stands exactly behind the item just
// read (fields are scanned through a small buffer and the stream is put back
// behind the terminator), so a caller may go on reading the stream itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/streams.h"
#include "setup/package_layout.h"

// One entry as the tools see it (the install run reads item by item instead,
// because it acts between the reads).
struct TPackageEntry {
    std::string TargetPath;                               // raw, not trimmed
    int RunCode = 0;                                      // 0-9
    std::array<std::string, pkg::kShortcutFields> Shortcuts; // pkg::kDesktop...
    std::string ReplaceField;
    int64_t BlockOffset = 0;                              // file offset of the block
    uint32_t BlockSize = 0;
};

class TPackageReader {
public:
    // Reads from `stream`, which the caller owns and keeps alive; nothing is
    // read until Locate().
    explicit TPackageReader(TStream& stream) : stream_(stream) {}

    // Reads the 4-byte trailer at the file's end and positions the stream at
    // the package's first byte. The package must begin inside the file and no
    // later than the trailer (an offset equal to the trailer's own position is
    // an empty package, which then ends inside the title). Raises EReadError
    // with a message naming the problem when the file is shorter than the
    // trailer or the offset points elsewhere.
    void Locate();

    // A field: the bytes up to the next `|`, which is consumed and not kept.
    // Raises EReadError when the package ends before the `|`; `what` names the
    // field in that message (e.g. "target path").
    std::string ReadField(const char* what = "field");

    // The reserved byte behind the title, consumed unexamined. Raises
    // EReadError when the package has ended.
    void ReadReserved();

    // The run code as the installer takes it: the byte as a decimal digit.
    // A byte other than '0'-'9' raises EConvertError ("'%s' is not a valid
    // integer value", the byte as a one-character text); no byte left raises
    // EReadError.
    int ReadRunCode();

    // The block size, u32 LE, unchecked. Raises EReadError when fewer than 4
    // bytes are left in the package.
    uint32_t ReadBlockSize();

    // Copies the next `size` bytes into `block` (emptied first, left at
    // position 0). The size is checked against the bytes left in the package
    // before anything is allocated: a larger one raises EReadError ("Stream
    // read error"), as the installer reports it. A size of 0 reads nothing.
    void ReadBlock(uint32_t size, TMemoryStream& block);
    // Steps over the next `size` bytes with the same check (for tools that
    // want a block's place, not its bytes).
    void SkipBlock(uint32_t size);

    // For tools: reads one whole entry, leaving the stream behind its block
    // (the block is skipped; its offset and size are in `entry`). Returns false
    // at the end marker. Raises as the single reads do.
    bool ReadEntry(TPackageEntry& entry);

    // The package's first byte and the trailer's (the package end), valid
    // after Locate().
    int64_t PackageStart() const { return start_; }
    int64_t PackageEnd() const { return end_; }
    // Bytes of the package not yet read.
    int64_t BytesLeft() { return end_ - stream_.Position(); }

private:
    // Reads one byte or raises EReadError naming `what`.
    uint8_t ReadByte(const char* what);

    TStream& stream_;
    int64_t start_ = 0;
    int64_t end_ = 0;
};
