/*
 * Builds and reads the bytes of .lnk files. EncodeShellLink zero-fills the 76-byte header and
 * patches a few fields with Set32. It then appends LinkInfo, the non-empty StringData items and
 * the terminal block with Put16 and Put32, all little-endian. DecodeShellLink wraps the bytes in a
 * Reader, whose Has checks precede the U16 and U32 reads, and steps through the header, an
 * optional ID list, LinkInfo and StringData in that order. It returns nothing at the first size or
 * offset that leaves the data.
 */
#include "platform/lnk/shell_link.h"

#include <cstring>

namespace {
// Offsets of the header fields we touch; the rest stay zero.
constexpr size_t kOffClsid = 4, kOffFlags = 20, kOffShowCommand = 60;
// VolumeID: size, drive type, serial number, label offset, then the label.
constexpr uint32_t kVolumeIdFixedSize = 0x10;
static_assert(lnk::kHeaderSize == 76, "the shell link header is 76 bytes");
static_assert(sizeof lnk::kLinkClsid == 16, "a CLSID is 16 bytes");

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Overwrites four bytes in place, so at + 4 must lie within the already sized vector.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A string with a NUL or more than 0xFFFF characters makes EncodeShellLink return nothing; the u16
// cast in PutCountedString relies on this limit.
bool Fits(const std::string& s) {
    return s.size() <= 0xFFFF && s.find('\0') == std::string::npos;
}

// A StringData item: a character count and the characters, no terminator.
void PutCountedString(std::vector<uint8_t>& out, const std::string& s) {
    Put16(out, static_cast<uint16_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// Bounds-checked little-endian reads over the whole file.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& b) : b_(b) {}
    // Written as n <= size - at rather than at + n <= size so that a huge n cannot wrap around; at
    // is checked first so that the subtraction cannot underflow.
    bool Has(size_t at, size_t n) const { return at <= b_.size() && n <= b_.size() - at; }
    // No bounds check is made here; callers must already have called Has for the bytes read.
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(b_[at] | b_[at + 1] << 8); }
    uint32_t U32(size_t at) const {
        return uint32_t{b_[at]} | uint32_t{b_[at + 1]} << 8 | uint32_t{b_[at + 2]} << 16 |
               uint32_t{b_[at + 3]} << 24;
    }
    // A NUL-ended 8-bit string starting at `at` and ending before `limit`.
    std::optional<std::string> CString(size_t at, size_t limit) const {
        // Clamping limit keeps a LinkInfo end beyond the data from being read past. When no NUL
        // comes before limit, the result is nullopt.
        if (limit > b_.size()) limit = b_.size();
        for (size_t i = at; i < limit; ++i)
            if (b_[i] == 0) return std::string(b_.begin() + at, b_.begin() + i);
        return std::nullopt;
    }
    const uint8_t* At(size_t at) const { return b_.data() + at; }

private:
    const std::vector<uint8_t>& b_;
};

// One StringData item at `pos`; advances `pos` past it.
std::optional<std::string> ReadCountedString(const Reader& r, size_t& pos, bool unicode) {
    if (!r.Has(pos, 2)) return std::nullopt;
    const size_t count = r.U16(pos);
    // Unicode counts are in 16-bit units, so a count of 3 covers 6 bytes. All of them are checked
    // before any character is read.
    const size_t bytes = unicode ? count * 2 : count;
    pos += 2;
    if (!r.Has(pos, bytes)) return std::nullopt;
    std::string s;
    for (size_t i = 0; i < count; ++i) {
        if (!unicode) {
            s += static_cast<char>(*r.At(pos + i));
        } else {
            const uint16_t c = r.U16(pos + 2 * i);
            // Each character from 0x100 up becomes one '?'; lower ones become the byte of the same
            // value.
            s += c < 0x100 ? static_cast<char>(c) : '?';
        }
    }
    pos += bytes;
    return s;
}
} // namespace

std::optional<std::vector<uint8_t>> EncodeShellLink(const TShellLinkData& link) {
    if (!Fits(link.Target) || !Fits(link.Arguments) || !Fits(link.WorkingFolder))
        return std::nullopt;

    std::vector<uint8_t> out(lnk::kHeaderSize, 0);
    Set32(out, 0, lnk::kHeaderSize);
    std::memcpy(out.data() + kOffClsid, lnk::kLinkClsid, sizeof lnk::kLinkClsid);
    // HasLinkInfo is always set. The working folder and arguments flags are set only for non-empty
    // strings, matching what is appended below.
    uint32_t flags = lnk::HasLinkInfo;
    if (!link.WorkingFolder.empty()) flags |= lnk::HasWorkingDir;
    if (!link.Arguments.empty()) flags |= lnk::HasArguments;
    Set32(out, kOffFlags, flags);
    Set32(out, kOffShowCommand, lnk::kShowNormal);

    // LinkInfo: fixed header, VolumeID with an empty label, the local base
    // path, and the empty common path suffix the format requires.
    const size_t info = out.size();
    const uint32_t volumeIdSize = kVolumeIdFixedSize + 1;
    const uint32_t basePathOffset = lnk::kLinkInfoHeaderSize + volumeIdSize;
    // Offsets are relative to the start of LinkInfo. For a 12-character target, basePathOffset is
    // 0x1C + 0x11 = 45, suffixOffset is 45 + 13 = 58, and infoSize is 59.
    const uint32_t suffixOffset = basePathOffset + static_cast<uint32_t>(link.Target.size()) + 1;
    const uint32_t infoSize = suffixOffset + 1;
    Put32(out, infoSize);
    Put32(out, lnk::kLinkInfoHeaderSize);
    Put32(out, lnk::VolumeIDAndLocalBasePath);
    Put32(out, lnk::kLinkInfoHeaderSize); // VolumeIDOffset
    Put32(out, basePathOffset);
    Put32(out, 0); // CommonNetworkRelativeLinkOffset
    Put32(out, suffixOffset);
    Put32(out, volumeIdSize);
    Put32(out, link.DriveType);
    Put32(out, 0);                  // DriveSerialNumber
    Put32(out, kVolumeIdFixedSize); // VolumeLabelOffset
    out.push_back(0);               // empty volume label
    out.insert(out.end(), link.Target.begin(), link.Target.end());
    out.push_back(0);
    out.push_back(0); // CommonPathSuffix ""
    if (out.size() - info != infoSize) return std::nullopt; // cannot happen; keeps the sizes honest

    // The working folder must precede the arguments, as in the format's StringData order.
    if (flags & lnk::HasWorkingDir) PutCountedString(out, link.WorkingFolder);
    if (flags & lnk::HasArguments) PutCountedString(out, link.Arguments);
    Put32(out, 0); // TerminalBlock
    return out;
}

std::optional<TShellLinkData> DecodeShellLink(const std::vector<uint8_t>& bytes) {
    const Reader r(bytes);
    // Fewer than 76 bytes, a HeaderSize other than 0x4C, or a different CLSID means the bytes are
    // not a link.
    if (!r.Has(0, lnk::kHeaderSize) || r.U32(0) != lnk::kHeaderSize ||
        std::memcmp(r.At(kOffClsid), lnk::kLinkClsid, sizeof lnk::kLinkClsid) != 0)
        return std::nullopt;
    const uint32_t flags = r.U32(kOffFlags);
    const bool unicode = flags & lnk::IsUnicode;
    size_t pos = lnk::kHeaderSize;

    if (flags & lnk::HasLinkTargetIDList) {
        if (!r.Has(pos, 2)) return std::nullopt;
        // The ID list is a u16 size followed by that many bytes. pos may now lie past the data,
        // which the next Has call rejects.
        pos += 2 + r.U16(pos);
    }

    TShellLinkData link;
    // Without LinkInfo the drive type is 0, not the struct's default of 3.
    link.DriveType = 0;
    if (flags & lnk::HasLinkInfo) {
        if (!r.Has(pos, lnk::kLinkInfoHeaderSize)) return std::nullopt;
        const uint32_t size = r.U32(pos);
        // The LinkInfo offsets below are relative to pos and are checked against size, which
        // itself fits in the data. The fixed header fields up to +28 are covered by the Has call
        // above.
        if (size < lnk::kLinkInfoHeaderSize || !r.Has(pos, size)) return std::nullopt;
        const size_t end = pos + size;
        const uint32_t infoFlags = r.U32(pos + 8);
        const uint32_t suffixOffset = r.U32(pos + 24);
        std::optional<std::string> base;
        if (infoFlags & lnk::VolumeIDAndLocalBasePath) {
            const uint32_t volumeOffset = r.U32(pos + 12);
            // The drive type sits 4 bytes into the VolumeID, so its 4 bytes need volumeOffset + 8
            // within the LinkInfo. The 64-bit sum keeps a huge offset from wrapping.
            if (uint64_t{volumeOffset} + 8 > size) return std::nullopt;
            link.DriveType = r.U32(pos + volumeOffset + 4);
            const uint32_t baseOffset = r.U32(pos + 16);
            if (baseOffset >= size) return std::nullopt;
            base = r.CString(pos + baseOffset, end);
        } else if (infoFlags & lnk::CommonNetworkRelativeLinkAndPathSuffix) {
            // CommonNetworkRelativeLink: size, flags, NetNameOffset, ...
            const uint32_t netOffset = r.U32(pos + 20);
            if (uint64_t{netOffset} + 12 > size) return std::nullopt;
            const uint32_t nameOffset = r.U32(pos + netOffset + 8);
            if (netOffset + uint64_t{nameOffset} >= size) return std::nullopt;
            base = r.CString(pos + netOffset + nameOffset, end);
            // The network name and the common path suffix are joined with a backslash between
            // them.
            if (base) *base += '\\';
        }
        // A LinkInfo with neither location flag, or whose path has no NUL inside the LinkInfo, is
        // rejected.
        if (!base || suffixOffset >= size) return std::nullopt;
        const auto suffix = r.CString(pos + suffixOffset, end);
        if (!suffix) return std::nullopt;
        link.Target = *base + *suffix;
        // pos jumps to the end of LinkInfo, skipping any fields that were not read.
        pos = end;
    }

    // StringData in the format's fixed order; we keep the two we set.
    const uint32_t order[] = {lnk::HasName, lnk::HasRelativePath, lnk::HasWorkingDir,
                              lnk::HasArguments, lnk::HasIconLocation};
    // Every present item must be read, whether kept or not, so that pos reaches the next one.
    // Extra data after the strings is not examined.
    for (uint32_t bit : order) {
        if (!(flags & bit)) continue;
        const auto s = ReadCountedString(r, pos, unicode);
        if (!s) return std::nullopt;
        if (bit == lnk::HasWorkingDir) link.WorkingFolder = *s;
        if (bit == lnk::HasArguments) link.Arguments = *s;
    }
    return link;
}
