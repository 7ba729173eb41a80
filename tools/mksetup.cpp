// mksetup: builds, lists, tests and extracts setup packages.
//
//   mksetup build   MANIFEST OUTPUT [--stub STUB]
//   mksetup list    SETUP
//   mksetup test    SETUP
//   mksetup extract SETUP DIR
//
// `build` appends the package described by MANIFEST (tools/manifest.h) and the
// trailer to a copy of the installer stub (default: the hosted `setup` beside
// this program) and writes OUTPUT under a temporary name, renamed only once it
// is complete. `test` expands every block to nowhere and stops at the first
// bad one. `extract` writes each entry's file under DIR (tools/extract_path.h)
// and never outside it: no path from the package, and no symbolic link found
// in DIR, leads elsewhere.
//
// Exit status 0 on success, 1 on any failure (with the reason on stderr).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string_view>
#include <filesystem>
#include <optional>

#include "platform/file_stream.h"
#include "tools/null_stream.h"
#include "setup/package_reader.h"
#include "squeezer/block_format.h"
#include "tools/extract_path.h"
#include "tools/manifest.h"
#include "tools/package_writer.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// Package text shown on a terminal: printable ASCII as it is, every other
// byte as \xNN, so that a hostile package cannot send control sequences.
std::string Shown(const std::string& s) {
    std::string out;
    char buf[8];
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else if (c == '\\') {
            out += '\\';
        } else {
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

std::string Quoted(const std::string& s) { return "\"" + Shown(s) + "\""; }

// The stub beside this program: setup.exe on Windows, the hosted setup on
// Linux.
std::string DefaultStub() {
#ifdef _WIN32
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    if (n == 0 || n >= sizeof self) return "setup.exe";
    return (fs::path(std::string(self, n)).parent_path() / "setup.exe").string();
#else
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "setup";
    return (self.parent_path() / "setup").string();
#endif
}

// What is at a path, without following a link there (a Windows reparse
// point, such as a junction or a symbolic link, counts as a link).
enum class TNode { None, Folder, File, Other };
TNode NodeAt(const std::string& path) {
#ifdef _WIN32
    const DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return TNode::None;
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) return TNode::Other;
    return (a & FILE_ATTRIBUTE_DIRECTORY) ? TNode::Folder : TNode::File;
#else
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return TNode::None;
    return S_ISDIR(st.st_mode) ? TNode::Folder : S_ISREG(st.st_mode) ? TNode::File : TNode::Other;
#endif
}

// Whether every part can be a file or folder name on this system. On
// Windows some characters (a package's "<u>" place-holder among them) and the
// device names cannot: such a name would fail, or worse, CON or NUL would
// take the file's bytes somewhere else.
bool UsableNames(const std::vector<std::string>& parts) {
#ifdef _WIN32
    constexpr std::string_view kNotInNames = "<>:\"/\\|?*";
    for (const std::string& part : parts) {
        for (unsigned char c : part)
            if (c < 0x20 || kNotInNames.find(static_cast<char>(c)) != std::string_view::npos)
                return false;
        // Windows drops a name's trailing dots and spaces.
        if (!part.empty() && (part.back() == '.' || part.back() == ' ')) return false;
        std::string stem = part.substr(0, part.find('.'));
        for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        const bool numbered = stem.size() == 4 &&
                              (stem.starts_with("COM") || stem.starts_with("LPT")) &&
                              stem[3] >= '1' && stem[3] <= '9';
        if (numbered || stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
            return false;
    }
#else
    (void)parts;
#endif
    return true;
}

// Makes one folder (its parent exists); false when it cannot.
bool MakeFolder(const std::string& path) {
#ifdef _WIN32
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
#else
    return ::mkdir(path.c_str(), 0755) == 0;
#endif
}

int Build(const std::string& manifestPath, const std::string& output, std::string stub) {
    const TManifest manifest = LoadManifest(manifestPath);
    if (stub.empty()) stub = DefaultStub();
    std::error_code ec;
    const fs::file_status stubStatus = fs::status(stub, ec);
    if (!fs::is_regular_file(stubStatus))
        throw Exception("no installer stub at " + stub + " (build the setup target or give --stub)");
    const auto stubSize = static_cast<long long>(fs::file_size(stub, ec));

    const std::string temp = output + ".mksetup-part";
    try {
        {
            TFileStream out(temp, fmCreate);
            TFileStream stubFile(stub, fmOpenRead | fmShareDenyWrite);
            if (stubFile.Size() > 0) out.CopyFrom(stubFile, 0);
            TPackageWriter writer(out);
            writer.Begin(manifest.Title);
            for (const TManifestEntry& e : manifest.Entries) {
                TFileStream source(e.Source, fmOpenRead | fmShareDenyWrite);
                const int64_t size = source.Size();
                const TCompressResult r = writer.AddEntry(
                    TPackageEntryFields{e.Target, e.RunCode, e.Shortcuts, e.Replace}, source, size,
                    e.Method);
                std::printf("%-40s %10lld -> %10lld bytes  %s\n", Shown(e.Target).c_str(),
                            static_cast<long long>(size), static_cast<long long>(r.BlockSize),
                            r.BlockSize ? std::string(block::kMethodIDs[r.MethodIndex]).c_str()
                                        : "(empty)");
            }
            writer.Finish();
        }
        // The installer must stay runnable (on Windows only the read-only
        // mark is kept, and it is cleared).
        fs::permissions(temp,
                        (stubStatus.permissions() & fs::perms::all) | fs::perms::owner_all, ec);
        fs::rename(temp, output);
    } catch (...) {
        fs::remove(temp, ec);
        throw;
    }
    std::printf("%s: %zu entries, package at offset %lld\n", output.c_str(), manifest.Entries.size(),
                stubSize);
    return 0;
}

// Walks a package: the title, then each entry with its block at hand.
template <class OnEntry>
void WalkPackage(TFileStream& file, std::string& title, OnEntry onEntry) {
    TPackageReader reader(file);
    reader.Locate();
    title = reader.ReadField("title");
    reader.ReadReserved();
    TPackageEntry entry;
    for (int n = 1; reader.ReadEntry(entry); ++n) {
        const int64_t next = file.Position();
        onEntry(n, entry, reader);
        file.SetPosition(next);
    }
}

void LoadBlock(TFileStream& file, const TPackageEntry& e, TMemoryStream& block) {
    block.Clear();
    file.SetPosition(e.BlockOffset);
    if (e.BlockSize > 0) block.CopyFrom(file, e.BlockSize);
    block.SetPosition(0);
}

std::string BlockDescription(TFileStream& file, const TPackageEntry& e) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%u bytes at offset %lld", e.BlockSize,
                  static_cast<long long>(e.BlockOffset));
    std::string text = buf;
    uint8_t h[block::kHeaderSize];
    file.SetPosition(e.BlockOffset);
    if (e.BlockSize <= block::kHeaderSize) return text + ", no header: stored bytes";
    file.ReadBuffer(h, block::kHeaderSize);
    if (!std::equal(block::kMagic.begin(), block::kMagic.end(), h))
        return text + ", no header: copied as it is";
    std::snprintf(buf, sizeof buf, ", method %s, expanded %d bytes, checksum 0x%08X",
                  Shown(std::string(reinterpret_cast<const char*>(h + block::kOffMethodID), 3)).c_str(),
                  block::GetLE32(h + block::kOffExpandedSize),
                  static_cast<uint32_t>(block::GetLE32(h + block::kOffChecksum)));
    text += buf;
    if (const int32_t lock = block::GetLE32(h + block::kOffLockMode); lock != 0)
        text += ", lock mode " + std::to_string(lock);
    if (h[block::kOffArchiveType] != 0)
        text += ", archive type " + std::to_string(h[block::kOffArchiveType]);
    return text;
}

int List(const std::string& setup) {
    TFileStream file(setup, fmOpenRead | fmShareDenyWrite);
    std::string title;
    bool first = true;
    WalkPackage(file, title, [&](int n, const TPackageEntry& e, TPackageReader& reader) {
        if (first) {
            std::printf("title: %s\npackage: %lld bytes at offset %lld\n", Quoted(title).c_str(),
                        static_cast<long long>(reader.PackageEnd() - reader.PackageStart()),
                        static_cast<long long>(reader.PackageStart()));
            first = false;
        }
        std::printf("entry %d: %s\n", n, Quoted(e.TargetPath).c_str());
        std::printf("  run code:   %d\n", e.RunCode);
        static const char* kLabels[pkg::kShortcutFields] = {"desktop:   ", "startup:   ",
                                                            "programs:  ", "start menu:",
                                                            "sendto:    "};
        for (int i = 0; i < pkg::kShortcutFields; ++i)
            std::printf("  %s %s\n", kLabels[i], Quoted(e.Shortcuts[i]).c_str());
        std::printf("  replace:    %s\n", Quoted(e.ReplaceField).c_str());
        std::printf("  block:      %s\n", BlockDescription(file, e).c_str());
    });
    if (first) std::printf("title: %s\nno entries\n", Quoted(title).c_str());
    return 0;
}

int Test(const std::string& setup) {
    TFileStream file(setup, fmOpenRead | fmShareDenyWrite);
    std::string title;
    TSqueezer squeezer(nullptr);
    TMemoryStream block;
    int count = 0;
    WalkPackage(file, title, [&](int n, const TPackageEntry& e, TPackageReader&) {
        LoadBlock(file, e, block);
        TNullStream nowhere;
        try {
            squeezer.ExpandBlock(nowhere, block);
        } catch (const Exception& x) {
            throw Exception("entry " + std::to_string(n) + " (" + Shown(e.TargetPath) +
                            "): " + x.Message);
        }
        std::printf("entry %d: %s: OK, %lld bytes\n", n, Shown(e.TargetPath).c_str(),
                    static_cast<long long>(nowhere.Size()));
        ++count;
    });
    std::printf("%s: all %d blocks are good\n", setup.c_str(), count);
    return 0;
}

// Makes folder `dir`/parts[0]/... (all but the last part), refusing anything
// on the way that is not a real folder, so that no link leads outside `dir`.
std::optional<std::string> SafeFolder(const std::string& dir, const std::vector<std::string>& parts) {
    std::string path = dir;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        path += "/" + parts[i];
        const TNode node = NodeAt(path);
        if (node == TNode::None ? !MakeFolder(path) : node != TNode::Folder) return std::nullopt;
    }
    return path;
}

int Extract(const std::string& setup, const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir)) throw Exception("cannot make the folder " + dir);
    TFileStream file(setup, fmOpenRead | fmShareDenyWrite);
    std::string title;
    TSqueezer squeezer(nullptr);
    TMemoryStream block;
    int written = 0, refused = 0;
    WalkPackage(file, title, [&](int n, const TPackageEntry& e, TPackageReader&) {
        std::string why;
        const auto parts = ExtractPath(e.TargetPath, why);
        std::optional<std::string> folder;
        if (parts && !UsableNames(*parts)) {
            why = "a name on its path cannot be a file name on this system";
        } else if (parts) {
            folder = SafeFolder(dir, *parts);
            if (!folder) why = "a folder on its way is not a folder of " + dir;
        }
        std::string final;
        if (folder) {
            final = *folder + "/" + parts->back();
            const TNode node = NodeAt(final);
            if (node != TNode::None && node != TNode::File) {
                why = "something other than a file is in its place";
                folder.reset();
            }
        }
        if (!folder) {
            std::fprintf(stderr, "mksetup: entry %d (%s) not extracted: %s\n", n,
                         Shown(e.TargetPath).c_str(), why.c_str());
            ++refused;
            return;
        }
        LoadBlock(file, e, block);
        // Written under a temporary name and renamed: a rename replaces a link
        // in the file's place instead of following it, and a failed block
        // leaves nothing behind.
        const std::string temp = final + ".mksetup-part";
        try {
            {
                fs::remove(temp, ec);
                TFileStream out(temp, fmCreate);
                squeezer.ExpandBlock(out, block);
            }
            fs::rename(temp, final);
        } catch (const std::exception& x) {
            fs::remove(temp, ec);
            throw Exception("entry " + std::to_string(n) + " (" + Shown(e.TargetPath) +
                            "): " + x.what());
        }
        std::printf("%s\n", Shown(final.substr(dir.size() + 1)).c_str());
        ++written;
    });
    std::printf("%s: %d files extracted into %s\n", setup.c_str(), written, dir.c_str());
    if (refused) {
        std::fprintf(stderr, "mksetup: %d entries not extracted\n", refused);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Build, list, test and extract setup packages"};
    app.require_subcommand(1);
    std::string manifest, output, stub, setup, dir;

    auto* build = app.add_subcommand("build", "append the package MANIFEST describes to a stub");
    build->add_option("MANIFEST", manifest, "the manifest (.ini)")->required();
    build->add_option("OUTPUT", output, "the installer to write")->required();
    build->add_option("--stub", stub, "installer program to copy (default: setup beside mksetup)");

    auto* list = app.add_subcommand("list", "show the title and every entry of an installer");
    list->add_option("SETUP", setup)->required();

    auto* test = app.add_subcommand("test", "expand every block to nowhere and verify it");
    test->add_option("SETUP", setup)->required();

    auto* extract = app.add_subcommand("extract", "write each entry's file under DIR");
    extract->add_option("SETUP", setup)->required();
    extract->add_option("DIR", dir)->required();

    CLI11_PARSE(app, argc, argv);
    try {
        if (build->parsed()) return Build(manifest, output, stub);
        if (list->parsed()) return List(setup);
        if (test->parsed()) return Test(setup);
        return Extract(setup, dir);
    } catch (const Exception& e) {
        std::fprintf(stderr, "mksetup: %s\n", e.Message.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mksetup: %s\n", e.what());
    }
    return 1;
}
