// Shell link (.lnk) files: the binary format the Windows shell reads for a
// shortcut, written and read here for faces that have no shell link object.
//
// What we write is what the shell link object saves after SetArguments(""),
// SetPath(target), SetWorkingDirectory(folder) and nothing else, for a target
// the shell could not inspect (it need not exist yet): ANSI strings, no item
// ID list, no times, sizes or attributes, no extra data.
//
//   offset  size  field                 value we write
//   ------  ----  --------------------  ---------------------------------------
//        0     4  HeaderSize            0x4C
//        4    16  LinkCLSID             {00021401-0000-0000-C000-000000000046}
//       20     4  LinkFlags             HasLinkInfo | HasWorkingDir
//                                       (| HasArguments when there are any);
//                                       IsUnicode off: strings are ANSI
//       24     4  FileAttributes        0 (target unknown)
//       28    24  Creation/Access/Write FILETIMEs, all 0
//       52     4  FileSize              0
//       56     4  IconIndex             0
//       60     4  ShowCommand           1 (SW_SHOWNORMAL, the object's default)
//       64     2  HotKey                0
//       66    10  reserved              0
//       76     -  LinkInfo:
//                   +0  LinkInfoSize, +4 LinkInfoHeaderSize (0x1C),
//                   +8  LinkInfoFlags (VolumeIDAndLocalBasePath),
//                   +12 VolumeIDOffset (0x1C), +16 LocalBasePathOffset,
//                   +20 CommonNetworkRelativeLinkOffset (0),
//                   +24 CommonPathSuffixOffset,
//                   +28 VolumeID: size (0x11), drive type, serial 0, label
//                       offset 0x10, empty label (one NUL)
//                   then LocalBasePath (the target, NUL-ended) and an empty
//                   CommonPathSuffix (one NUL)
//        -     -  StringData, each a u16 character count and the characters
//                 without NUL, in the format's order: WORKING_DIR, then
//                 COMMAND_LINE_ARGUMENTS only when not empty
//        -     4  TerminalBlock         0 (no extra data)
//
// All integers are little-endian. The reader accepts any well-formed link
// (ID lists, Unicode strings, network paths and extra data are stepped over
// or read), so tests can also look at links written elsewhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lnk {
inline constexpr uint32_t kHeaderSize = 0x4C;
inline constexpr uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// LinkFlags bits.
inline constexpr uint32_t HasLinkTargetIDList = 0x01, HasLinkInfo = 0x02, HasName = 0x04,
                          HasRelativePath = 0x08, HasWorkingDir = 0x10, HasArguments = 0x20,
                          HasIconLocation = 0x40, IsUnicode = 0x80;
// LinkInfoFlags bits.
inline constexpr uint32_t VolumeIDAndLocalBasePath = 0x01,
                          CommonNetworkRelativeLinkAndPathSuffix = 0x02;
inline constexpr uint32_t kLinkInfoHeaderSize = 0x1C;
inline constexpr uint32_t kShowNormal = 1;
} // namespace lnk

// The settings a shortcut carries, as the installer gives them.
struct TShellLinkData {
    std::string Target;        // full path of the link's target (ANSI)
    std::string Arguments;     // empty: no arguments string is written
    std::string WorkingFolder; // empty: no working folder string is written
    uint32_t DriveType = 3;    // of the target's volume (DRIVE_FIXED)
};

// The bytes of a .lnk file for `link`. Returns nothing when a string does not
// fit the format (a NUL inside it, or more than 65,535 characters), as the
// shell link object would refuse to save it.
std::optional<std::vector<uint8_t>> EncodeShellLink(const TShellLinkData& link);

// Reads a .lnk file's target (LocalBasePath + CommonPathSuffix, or the network
// path), arguments and working folder. Returns nothing for bytes that are not
// a well-formed link (wrong header or CLSID, an offset or count outside the
// data); never reads outside `bytes`. Unicode strings are taken back to 8-bit
// when every character is below 0x100, else replaced by '?'.
std::optional<TShellLinkData> DecodeShellLink(const std::vector<uint8_t>& bytes);
