// The component's six exception classes, each with its fixed message.
#pragma once

#include <string>

#include "platform/exceptions.h"

DECLARE_EXCEPTION_CLASS(ELZHBadDecodeTable, Exception);
// CompressBlock catches this exception, raised through RaiseUnableToCompress while compressing,
// and writes a "NON" block in its place.
DECLARE_EXCEPTION_CLASS(EUnableToCompress, Exception);
DECLARE_EXCEPTION_CLASS(EUnrecognizedCompressionMethod, Exception);
DECLARE_EXCEPTION_CLASS(EInvalidHeaderArchiveType, Exception);
DECLARE_EXCEPTION_CLASS(EBadChecksum, Exception);
DECLARE_EXCEPTION_CLASS(EInvalidKey, Exception);

namespace msg {
inline constexpr const char* BadDecodeTable = "Bad decode table in archive!";
inline constexpr const char* UnableToCompress = "Could not compress data, will store instead";
// This message is used for any non-zero ArchiveType byte, which the block format counts as
// caMulti.
inline constexpr const char* InvalidArchiveType =
    "Expand can't handle caMulti archive type in compressed header";
inline constexpr const char* BadChecksum = "Bad checksum during expansion -- data may be invalid";
inline constexpr const char* InvalidKey = "File locked -- valid key required";
// Unrecognized compression method: "XYZ" in header
inline std::string UnrecognizedMethod(const std::string& id) {
    // The id is inserted between the quotes exactly as given, with no trimming or escaping.
    return "Unrecognized compression method: \"" + id + "\" in header";
}
} // namespace msg
