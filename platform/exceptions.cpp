/*
 * Builds the message texts that vary by putting a path, text or name into fixed wording, and gives
 * names to I/O error codes.
 */
#include "platform/exceptions.h"

namespace msg {
std::string CannotCreateFile(const std::string& path) { return "Cannot create file " + path; }
std::string CannotOpenFile(const std::string& path) { return "Cannot open file " + path; }
std::string NotValidInteger(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}
std::string InvalidDataType(const std::string& name) {
    return "Invalid data type for '" + name + "'";
}
std::string FailedToSetData(const std::string& name) {
    return "Failed to set data for '" + name + "'";
}
// Codes 2, 3, 5, 101 and 112 get names; any other, e.g. 32, gives "I/O error 32".
std::string IoError(int code) {
    // The run-time library names the common codes; any other is a number.
    switch (code) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 5: return "File access denied";
    case 101: return "Disk write error";
    case 112: return "Disk full";
    default: return "I/O error " + std::to_string(code);
    }
}
} // namespace msg
