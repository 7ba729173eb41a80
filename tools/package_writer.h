// Writes a setup package (layout in setup/package_layout.h) behind an
// installer stub: the title, the reserved byte, one entry record per file with
// its compressed block, the end marker, and the trailer that points back to
// the package's first byte.
//
// The writer is the one place that guarantees the format's rules, whatever
// its caller checked: it refuses a `|` inside a field, an empty target (that
// would read as the end marker) and a run code outside 0-9.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/streams.h"
#include "setup/package_layout.h"
#include "squeezer/compress_block.h"

// A package the writer cannot express.
DECLARE_EXCEPTION_CLASS(EPackageWriteError, Exception);

struct TPackageEntryFields {
    std::string Target;
    int RunCode = 0;
    std::array<std::string, pkg::kShortcutFields> Shortcuts;
    std::string Replace = "0";
};

class TPackageWriter {
public:
    // Writes at `out`'s current position, which must be the end of the stub
    // (the trailer will point there). `out` must be seekable: each block size
    // is filled in once its block is written.
    explicit TPackageWriter(TStream& out);

    // Title and reserved byte; call once, first.
    void Begin(const std::string& title);
    // One entry: its fields, then `count` bytes of `content` as one block with
    // `method` (CompressBlock: NON when the method saves nothing, an empty
    // block for empty content).
    TCompressResult AddEntry(const TPackageEntryFields& fields, TStream& content, int64_t count,
                             uint8_t method);
    // End marker and trailer; the stream then ends the installer file.
    void Finish();

private:
    void Field(const std::string& value, const char* what);

    TStream& out_;
    int64_t start_;
    TSqueezer squeezer_;
};
