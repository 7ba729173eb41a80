// Text helpers for Windows paths as the installer handles them: 8-bit ANSI
// strings, `\` and `:` as delimiters, ASCII-only letter case.
//
// Delimiter scans are double-byte aware: in a double-byte code page the
// second byte of a character may have the value of `\` (0x5C), and such a
// byte is part of a name, not a delimiter. `isLead` tells which bytes begin
// a double-byte character (TSystem::IsLeadByte); the string is scanned from
// its start, because only there is it known where characters begin.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

using TLeadByteTest = std::function<bool(uint8_t)>;

// A-Z to a-z; every other byte unchanged.
std::string LowerAscii(std::string s);

// Index of the last byte of `s` that is one of `delims` and not the second
// byte of a double-byte character, or npos.
size_t LastDelimiter(const std::string& s, const char* delims, const TLeadByteTest& isLead);

// Whether the last byte of `s` is the second byte of a double-byte character.
bool EndsInTrailByte(const std::string& s, const TLeadByteTest& isLead);

// Everything up to and including the last `\` or `:` ("" when neither occurs).
std::string FolderPart(const std::string& path, const TLeadByteTest& isLead);
// Everything behind the last `\` or `:`.
std::string FileNamePart(const std::string& path, const TLeadByteTest& isLead);

// `path` with its extension (from the last `.` behind the last `\` or `:`)
// replaced by `ext`; a name without one gets `ext` appended.
std::string ChangeFileExt(const std::string& path, const std::string& ext,
                          const TLeadByteTest& isLead);

// Drops every byte of value 0x20 or less from both ends.
std::string TrimControls(const std::string& s);
