/*
 * Lower-cases ASCII letters, finds delimiters, splits paths into folder, name and extension, and
 * trims control bytes. Every delimiter helper uses ScanBytes. It walks from the string's start and
 * pairs each lead byte with the byte after it, so that second bytes are never taken for
 * delimiters.
 */
#include "setup/path_text.h"

#include <cstring>

std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

namespace {
// Marks, from the start of `s`, which bytes are second bytes of a double-byte
// character; calls `visit(index, isTrail)` for each byte.
template <typename Visit>
void ScanBytes(const std::string& s, const TLeadByteTest& isLead, Visit visit) {
    for (size_t i = 0; i < s.size(); ++i) {
        visit(i, false);
        // A lead byte in the last position has no second byte and counts as an ordinary byte. With
        // 0x81 as a lead byte, "\x81\\" marks the `\` as a trail byte, so it is not a delimiter.
        if (isLead && isLead(static_cast<uint8_t>(s[i])) && i + 1 < s.size()) {
            ++i;
            visit(i, true);
        }
    }
}
} // namespace

size_t LastDelimiter(const std::string& s, const char* delims, const TLeadByteTest& isLead) {
    size_t found = std::string::npos;
    ScanBytes(s, isLead, [&](size_t i, bool trail) {
        // A zero byte is excluded because strchr would match the terminator of `delims`.
        if (!trail && s[i] != '\0' && std::strchr(delims, s[i])) found = i;
    });
    return found;
}

bool EndsInTrailByte(const std::string& s, const TLeadByteTest& isLead) {
    bool last = false;
    ScanBytes(s, isLead, [&](size_t, bool trail) { last = trail; });
    return last;
}

std::string FolderPart(const std::string& path, const TLeadByteTest& isLead) {
    const size_t d = LastDelimiter(path, "\\:", isLead);
    return d == std::string::npos ? std::string() : path.substr(0, d + 1);
}

std::string FileNamePart(const std::string& path, const TLeadByteTest& isLead) {
    const size_t d = LastDelimiter(path, "\\:", isLead);
    return d == std::string::npos ? path : path.substr(d + 1);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext,
                          const TLeadByteTest& isLead) {
    const size_t d = LastDelimiter(path, ".\\:", isLead);
    // A hit on `\` or `:` means the name part has no dot. "a.b\c" with ".x" gives "a.b\c.x", and
    // "c.txt" gives "c.x".
    if (d == std::string::npos || path[d] != '.') return path + ext;
    return path.substr(0, d) + ext;
}

std::string TrimControls(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<uint8_t>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<uint8_t>(s[e - 1]) <= 0x20) --e;
    return s.substr(b, e - b);
}
