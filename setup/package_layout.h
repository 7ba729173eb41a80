// The setup package: what the package builder appends to the installer
// program, and what the installer reads back from its own file.
//
//   offset 0                                                    file size
//   |<-- executable image -->|<-------- setup package -------->|<trailer>|
//   +------------------------+---------------------------------+---------+
//   | the installer program  | title | R | entry ... entry | | | offset  |
//   +------------------------+---------------------------------+---------+
//                            ^                                 ^
//                            offset (u32 LE, last 4 bytes)     package end
//
//   title      a field (bytes up to `|`; the `|` is consumed, not kept)
//   R          one reserved byte, read and never examined; the builder
//              writes '1'
//   |          the end marker: an empty target path field. Nothing behind it
//              is read.
//
// One entry, bytes in the order they stand:
//
//   target path|  the file's place; never empty (empty = the end marker)
//   D             run code: one ASCII digit '0'-'9', no terminator
//   desktop|      five shortcut fields, in this order: Desktop, Startup,
//   startup|      Programs, Start Menu, SendTo. For the uninstaller entry
//   programs|     the Startup field is the uninstall display name.
//   start menu|
//   sendto|
//   replace|      how an existing file is treated ("", "0", "1", "1text")
//   SSSS          block size: u32 little-endian
//   block         exactly block-size bytes: one compressed block
//
// Fields have no length, no escape and no limit, so a value never holds `|`.
// The format has no magic, version or count: the checksum inside each block
// is all the integrity it has.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pkg {
// The trailer: a u32 LE offset of the package's first byte, counted from the
// start of the file; always the file's last four bytes.
inline constexpr int kTrailerSize = 4;
// Ends every field; the only byte that does.
inline constexpr uint8_t kFieldEnd = '|';
// What the builder writes into the reserved byte behind the title.
inline constexpr uint8_t kReservedByte = '1';
// The block size in front of each block: u32 LE.
inline constexpr int kBlockSizeSize = 4;

// The shell folders of an entry's five shortcut fields, in field order; the
// names are both the registry value names under "Shell Folders" and the words
// the shortcut question shows.
inline constexpr int kShortcutFields = 5;
inline constexpr std::array<std::string_view, kShortcutFields> kShortcutFolders = {
    "Desktop", "Startup", "Programs", "Start Menu", "SendTo"};
enum ShortcutField { kDesktop = 0, kStartup = 1, kPrograms = 2, kStartMenu = 3, kSendTo = 4 };
static_assert(kShortcutFolders.size() == kSendTo + 1, "one folder name per shortcut field");

// Replace fields the builder writes: replace without asking / keep. A '1'
// followed by text asks the user, showing the text.
inline constexpr uint8_t kReplaceKeep = '1';
} // namespace pkg
