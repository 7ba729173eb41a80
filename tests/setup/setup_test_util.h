// Helpers of the installer tests: a package writer small enough to read at a
// glance, and a standard machine on the in-process face.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/test/test_system.h"
#include "setup/install_run.h"
#include "setup/installer.h"
#include "setup/package_layout.h"
#include "squeezer/block_format.h"
#include "squeezer/compress_block.h"
#include "tests/test_util.h"

namespace setup_test {

inline std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

inline std::string LE32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// A compressed block holding `content`, written with `method` (the front end
// falls back to NON where a method saves nothing).
inline std::string Block(const std::string& content, uint8_t method = block::kLH5) {
    TSqueezer squeezer(nullptr);
    TMemoryStream source, dest;
    Load(source, Bytes(content.begin(), content.end()));
    CompressBlock(squeezer, dest, source, source.Size(), method, 0);
    return Str(Contents(dest));
}

// The same block with its stored checksum off by one: expansion writes the
// whole content, then fails.
inline std::string BadChecksumBlock(const std::string& content) {
    std::string b = Block(content, block::kStored);
    b[block::kOffChecksum] = static_cast<char>(b[block::kOffChecksum] + 1);
    return b;
}

struct TEntry {
    std::string Target;
    char RunCode = '0';
    std::array<std::string, pkg::kShortcutFields> Shortcuts{}; // Desktop, Startup, ...
    std::string Replace = "0";
    std::string Content;
    uint8_t Method = block::kLH5;           // the package builder's default
    std::optional<std::string> RawBlock;   // used instead of Block(Content, Method)
    std::optional<uint32_t> BlockSizeField; // written instead of the real size
};

// Image, title, reserved byte, entries, end marker, trailer.
inline std::string Package(const std::string& title, const std::vector<TEntry>& entries,
                           const std::string& image = "MZ installer image") {
    std::string p = image + title + "|" + char(pkg::kReservedByte);
    for (const TEntry& e : entries) {
        p += e.Target + "|" + e.RunCode;
        for (const std::string& s : e.Shortcuts) p += s + "|";
        p += e.Replace + "|";
        const std::string block = e.RawBlock ? *e.RawBlock : Block(e.Content, e.Method);
        p += LE32(e.BlockSizeField ? *e.BlockSizeField : static_cast<uint32_t>(block.size()));
        p += block;
    }
    p += "|";
    return p + LE32(static_cast<uint32_t>(image.size()));
}

constexpr const char* kOwnPath = "C:\\Setup\\setup.exe";
constexpr const char* kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kNtKey = "\\Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* k95Key = "\\Software\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kDesktop = "C:\\Users\\User\\Desktop";
constexpr const char* kPrograms = "C:\\Users\\User\\Start Menu\\Programs";

// A fresh NT-family machine: C:\Windows, no ProgramFilesDir under the NT key
// (so "<p>" is the default c:\Program files), and the user's shell folders.
inline void SetUpMachine(TTestSystem& sys) {
    sys.OwnPathValue = kOwnPath;
    sys.SetUpFreshMachine();
}

// Puts `package` at the installer's own path and runs the installer.
inline int RunPackage(TTestSystem& sys, const std::string& package) {
    sys.PutFile(sys.OwnPathValue, package);
    return RunInstaller(sys);
}

// The text the top-level handler shows, without its address (which is the
// run's place in memory and differs between builds and runs).
inline std::string ErrorWithoutAddress(const std::string& text) {
    const size_t at = text.find(" at ");
    if (at == std::string::npos || text.size() < at + 12) return text;
    return text.substr(0, at + 4) + "ADDRESS" + text.substr(at + 12);
}

} // namespace setup_test
