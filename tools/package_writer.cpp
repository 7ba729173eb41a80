/*
 * Writes a package at the stream's current position, after the installer stub. Begin writes the
 * title field and a reserved byte. AddEntry runs once per entry and writes the target, a run
 * digit, five shortcut fields and the replace field, then a 32-bit block size and the compressed
 * block. Finish writes a lone field end and the 32-bit offset where the package began. Every field
 * ends with kFieldEnd, so a value that contains it is refused.
 */
#include "tools/package_writer.h"

namespace {
// Little-endian, low byte first: 0x12345678 is written as 78 56 34 12.
void PutLE32(TStream& s, uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    s.WriteBuffer(b, 4);
}
} // namespace

// start_ is the position before any package byte is written, which is the stub's length when the
// stub has just been copied in.
TPackageWriter::TPackageWriter(TStream& out) : out_(out), start_(out.Position()), squeezer_(nullptr) {
    // The trailer holds a 32-bit offset.
    if (start_ < 0 || start_ > int64_t{UINT32_MAX})
        throw EPackageWriteError("the installer stub is too large for the package trailer");
}

void TPackageWriter::Field(const std::string& value, const char* what) {
    if (value.find(static_cast<char>(pkg::kFieldEnd)) != std::string::npos)
        throw EPackageWriteError(std::string("the ") + what + " contains '|', which ends a field");
    // An empty value writes nothing but the terminator.
    if (!value.empty()) out_.WriteBuffer(value.data(), static_cast<int32_t>(value.size()));
    out_.WriteBuffer(&pkg::kFieldEnd, 1);
}

void TPackageWriter::Begin(const std::string& title) {
    Field(title, "title");
    out_.WriteBuffer(&pkg::kReservedByte, 1);
}

TCompressResult TPackageWriter::AddEntry(const TPackageEntryFields& f, TStream& content,
                                         int64_t count, uint8_t method) {
    // An empty target would write a lone kFieldEnd, which is the same marker Finish uses to end
    // the package.
    if (f.Target.empty()) throw EPackageWriteError("an empty target would end the package");
    if (f.RunCode < 0 || f.RunCode > 9) throw EPackageWriteError("a run code is one digit 0-9");
    Field(f.Target, "target");
    // A run code of 7 becomes the byte '7'.
    const uint8_t run = static_cast<uint8_t>('0' + f.RunCode);
    out_.WriteBuffer(&run, 1);
    for (int i = 0; i < pkg::kShortcutFields; ++i)
        Field(f.Shortcuts[i], std::string(pkg::kShortcutFolders[i]).c_str());
    Field(f.Replace, "replace field");

    // The block size goes in front of the block; it is known once the block
    // has been written, so a place is kept and filled in afterwards.
    const int64_t sizeAt = out_.Position();
    // A zero placeholder, overwritten once the block's size is known.
    PutLE32(out_, 0);
    const TCompressResult r = CompressBlock(squeezer_, out_, content, count, method, 0);
    const int64_t end = out_.Position();
    // Checked before the placeholder is patched.
    if (r.BlockSize > int64_t{UINT32_MAX}) throw EPackageWriteError("a block is larger than 4 GiB");
    out_.SetPosition(sizeAt);
    PutLE32(out_, static_cast<uint32_t>(r.BlockSize));
    // The stream returns to the end of the block so the next entry follows it.
    out_.SetPosition(end);
    return r;
}

void TPackageWriter::Finish() {
    // A lone field end appears where the next entry's target would begin.
    out_.WriteBuffer(&pkg::kFieldEnd, 1);
    // The cast cannot lose bits because the constructor limited start_ to 32 bits.
    PutLE32(out_, static_cast<uint32_t>(start_));
}
