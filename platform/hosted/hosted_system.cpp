/*
 * Implements TSystem for a Windows machine kept in a host folder. Windows paths go through
 * TMachinePaths to host paths under the folder; the registry is held in memory as a TRegistryFile
 * and rewritten to registry.reg after each change; message boxes and shell execution are appended
 * to log files there. The constructor fixes the canonical machine and executable paths, then
 * either loads registry.reg or seeds a new machine, before any other method runs. Message boxes
 * are answered through TAnswerSource and files are opened as TFileStream on the mapped host path.
 */
#include "platform/hosted/hosted_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

#include "platform/file_stream.h"

namespace fs = std::filesystem;

namespace {
// What a fresh Windows installation holds, as far as installers look.
constexpr const char* kCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kNtCurrentVersion = "Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
struct TNamedPath {
    const char* Name;
    const char* Path;
};
// Written under the current user's Shell Folders key of a new machine, and each path is also
// created as a folder there.
constexpr TNamedPath kNewShellFolders[] = {
    {"Desktop", "C:\\Users\\User\\Desktop"},
    {"Start Menu", "C:\\Users\\User\\Start Menu"},
    {"Programs", "C:\\Users\\User\\Start Menu\\Programs"},
    {"Startup", "C:\\Users\\User\\Start Menu\\Programs\\Startup"},
    {"SendTo", "C:\\Users\\User\\SendTo"}};
// Created on a new machine together with the shell folder paths.
constexpr const char* kNewFolders[] = {"C:\\Windows", "C:\\Windows\\System", "C:\\Program Files"};

// Reads in 64 KiB chunks until fread returns 0; ferror then tells a read error from the end of the
// file. Either failure raises Exception, which ReadShellLink catches.
std::string ReadWholeFile(const std::string& path) {
    std::string data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw Exception("cannot read " + path);
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    const bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) throw Exception("cannot read " + path);
    return data;
}

// Reports failure instead of raising; fclose's result counts because buffered data may fail to
// reach the file only there.
bool WriteWholeFile(const std::string& path, const std::string& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

// fs::canonical fails for a path that does not exist; the fallback makes it absolute and resolves
// only the part that exists.
std::string Canonical(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::canonical(path, ec);
    if (ec) p = fs::weakly_canonical(fs::absolute(path));
    return p.string();
}

// A file someone holds with an exclusive flock is in use.
bool HeldBySomeoneElse(const std::string& host) {
    // Opened only to probe: a non-blocking exclusive flock fails while another open file holds a
    // lock. A file that cannot be opened counts as not held, and closing the descriptor drops the
    // probe's own lock.
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}
} // namespace

// Any root other than LocalMachine is named HKEY_CURRENT_USER.
const char* RootKeyName(TRootKey root) {
    return root == TRootKey::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

THostedSystem::THostedSystem(const THostedConfig& config)
    : paths_("", false), platform_(config.Platform), driveTypes_(config.DriveTypes),
      date_(config.Date), answers_(config.Answers, config.AskTerminal) {
    std::error_code ec;
    // The error of create_directories is ignored; is_directory decides, which also accepts a
    // folder that already exists.
    fs::create_directories(config.Machine, ec);
    if (!fs::is_directory(config.Machine))
        throw Exception("cannot make the machine folder " + config.Machine);
    // Canonicalised only after the folder exists, since fs::canonical needs it to.
    const std::string machine = Canonical(config.Machine);
    const std::string exe = Canonical(config.Executable);
    // When the installer lies outside the machine's drive folders, drive Z: becomes the host's
    // root, read-only, and OwnWindowsPath gives a "Z:" path.
    paths_ = TMachinePaths(machine, !TMachinePaths::InsideMachine(machine, exe));
    ownPath_ = TMachinePaths::OwnWindowsPath(machine, exe);

    const std::string regFile = machine + "/" + kRegistryFile;
    // The presence of registry.reg alone marks an existing machine.
    if (fs::exists(regFile)) registry_ = TRegistryFile::Parse(ReadWholeFile(regFile));
    else InitialiseNewMachine();
}

void THostedSystem::InitialiseNewMachine() {
    bool created;
    const std::string hklm = RootKeyName(TRootKey::LocalMachine);
    // Whether each key was newly created is not used here.
    TRegKey& cv = registry_.Create(hklm, kCurrentVersion, created);
    TRegistryFile::SetValue(cv, "SystemRoot", win::REG_SZ, "C:\\Windows");
    TRegistryFile::SetValue(cv, "ProgramFilesDir", win::REG_SZ, "C:\\Program Files");
    TRegKey& nt = registry_.Create(hklm, kNtCurrentVersion, created);
    TRegistryFile::SetValue(nt, "SystemRoot", win::REG_SZ, "C:\\Windows");
    TRegKey& sf = registry_.Create(RootKeyName(TRootKey::CurrentUser), kShellFolders, created);
    for (const TNamedPath& f : kNewShellFolders) TRegistryFile::SetValue(sf, f.Name, win::REG_SZ, f.Path);

    std::vector<std::string> folders(std::begin(kNewFolders), std::end(kNewFolders));
    for (const TNamedPath& f : kNewShellFolders) folders.push_back(f.Path);
    for (const std::string& folder : folders) {
        // Each folder is mapped like any installer path, so "C:\Program Files" becomes
        // <machine>/c/Program Files, Map making the drive folder c first when needed.
        const auto m = paths_.Map(folder);
        std::error_code ec;
        if (m) fs::create_directories(m->Host, ec);
        if (!m || !fs::is_directory(m->Host)) throw Exception("cannot make " + folder + " in the machine");
    }
    // Written last: a machine whose initialisation failed stays new.
    if (!SaveRegistry())
        throw Exception("cannot write " + paths_.Machine() + "/" + kRegistryFile);
}

// rename replaces registry.reg in one step, so readers see the old or the new text; when the
// temporary write fails the old file stays and false is returned, as it is when rename fails.
bool THostedSystem::SaveRegistry() {
    // Through a temporary file and a rename, so that a failed write never
    // leaves half a registry.
    const std::string file = paths_.Machine() + "/" + kRegistryFile;
    const std::string temp = file + ".tmp";
    if (!WriteWholeFile(temp, registry_.Text())) {
        ::unlink(temp.c_str());
        return false;
    }
    return ::rename(temp.c_str(), file.c_str()) == 0;
}

// Failures are only reported on stderr, never raised, so a log that cannot be written does not
// stop the run.
void THostedSystem::AppendLine(const char* file, const std::string& line) {
    const std::string path = paths_.Machine() + "/" + file;
    FILE* f = std::fopen(path.c_str(), "ab");
    const bool ok = f && std::fwrite(line.data(), 1, line.size(), f) == line.size() &&
                    std::fputc('\n', f) != EOF;
    if ((f && std::fclose(f) != 0) || !ok)
        std::fprintf(stderr, "setup: cannot append to %s\n", path.c_str());
}

// The configured types come first and can override Z:. Example: "D:\" with d=cdrom gives
// DRIVE_CDROM; "z:" with the host on Z: gives DRIVE_REMOTE; "7:" or "C" gives DRIVE_NO_ROOT_DIR.
uint32_t THostedSystem::DriveType(const std::string& root) {
    if (root.size() < 2 || root[1] != ':') return win::DRIVE_NO_ROOT_DIR;
    const char letter = hosted::LowerAscii(root.substr(0, 1))[0];
    if (letter < 'a' || letter > 'z') return win::DRIVE_NO_ROOT_DIR;
    if (const auto it = driveTypes_.find(letter); it != driveTypes_.end()) return it->second;
    if (letter == 'z' && paths_.HostOnZ()) return win::DRIVE_REMOTE;
    return win::DRIVE_FIXED;
}

// A configured date wins; otherwise the host's local date, tm_year counting from 1900 and tm_mon
// from 0.
TLocalDate THostedSystem::LocalDate() {
    if (date_) return *date_;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return TLocalDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

void THostedSystem::Sleep(uint32_t milliseconds) {
    if (milliseconds == 0) std::this_thread::yield();
    else std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Only directory versus file and the read-only Z: mapping decide the attributes, using Windows'
// read-only (0x01) and archive (0x20) bits; host permission bits are ignored. An unmappable or
// missing path gives INVALID_FILE_ATTRIBUTES.
uint32_t THostedSystem::FileAttributes(const std::string& path) {
    const auto m = paths_.Map(path);
    struct stat st;
    if (!m || ::stat(m->Host.c_str(), &st) != 0) return win::INVALID_FILE_ATTRIBUTES;
    constexpr uint32_t kReadOnly = 0x01, kArchive = 0x20;
    uint32_t attributes = S_ISDIR(st.st_mode) ? win::FILE_ATTRIBUTE_DIRECTORY : kArchive;
    if (m->ReadOnly) attributes |= kReadOnly;
    return attributes;
}

bool THostedSystem::CreateFolder(const std::string& path) {
    const auto m = paths_.Map(path);
    if (!m || m->ReadOnly || m->IsRoot) return false;
    // mkdir makes one level only: a missing parent or an existing folder gives false.
    return ::mkdir(m->Host.c_str(), 0755) == 0;
}

bool THostedSystem::DeleteFile(const std::string& path) {
    const auto m = paths_.Map(path);
    struct stat st;
    // lstat refuses symbolic links, folders and other non-regular entries.
    if (!m || m->ReadOnly || ::lstat(m->Host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (HeldBySomeoneElse(m->Host)) return false;
    return ::unlink(m->Host.c_str()) == 0;
}

std::unique_ptr<TStream> THostedSystem::OpenFile(const std::string& path, uint16_t mode) {
    // A mode whose high byte is all ones creates, as TFileStream reads it; any access other than
    // read-only writes.
    const bool create = (mode & 0xFF00) == 0xFF00;
    const bool writes = create || (mode & 0x0003) != fmOpenRead;
    const auto m = paths_.Map(path);
    try {
        if (!m || m->IsRoot || (writes && m->ReadOnly)) throw EFOpenError("");
        return std::make_unique<TFileStream>(m->Host, mode);
    } catch (const EStreamError&) {
        // The message names the Windows path, as the installer reports it.
        if (create) throw EFCreateError(msg::CannotCreateFile(path));
        throw EFOpenError(msg::CannotOpenFile(path));
    }
}

int THostedSystem::MessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
    // The answer is obtained first so the log line can hold it; a failed log write leaves the
    // answer as returned.
    const int answer = answers_.Answer(caption, flags, text);
    AppendLine(kMessageBoxLog, MessageBoxLogLine(caption, flags, answer, text));
    return answer;
}

bool THostedSystem::RegCreateKey(TRootKey root, const std::string& keyPath) {
    bool created;
    registry_.Create(RootKeyName(root), keyPath, created);
    // registry.reg is rewritten only when a key was actually created; an existing key gives true
    // without a write.
    return !created || SaveRegistry();
}

bool THostedSystem::RegQueryValue(TRootKey root, const std::string& keyPath,
                                  const std::string& name, uint32_t& type, std::string& data) {
    TRegKey* key = registry_.Find(RootKeyName(root), keyPath);
    const TRegValue* v = key ? key->Value(name) : nullptr;
    // A missing key or value gives false and leaves type and data untouched.
    if (!v) return false;
    type = v->Type;
    data = v->Data;
    return true;
}

bool THostedSystem::RegSetString(TRootKey root, const std::string& keyPath, const std::string& name,
                                 const std::string& value) {
    // The API stops a string at its first NUL.
    return RegSetValue(root, keyPath, name, win::REG_SZ, value.substr(0, value.find('\0')));
}

// The in-memory registry keeps the change even when the save fails, so false only means
// registry.reg does not hold it yet.
bool THostedSystem::RegSetValue(TRootKey root, const std::string& keyPath, const std::string& name,
                                uint32_t type, const std::string& data) {
    // Values directly under a root key are refused, as Windows refuses them
    // for HKEY_LOCAL_MACHINE.
    if (keyPath.find_first_not_of('\\') == std::string::npos) return false;
    bool created;
    TRegKey& key = registry_.Create(RootKeyName(root), keyPath, created);
    TRegistryFile::SetValue(key, name, type, data);
    return SaveRegistry();
}

// Only logged; nothing is run.
void THostedSystem::ShellExecute(const std::string& file) { AppendLine(kShellLog, file); }

// Returns silently, writing nothing, for an unmappable, read-only or root path, a link that cannot
// be encoded, or a folder already at the link path.
void THostedSystem::SaveShellLink(const std::string& linkPath, const std::string& target,
                                  const std::string& arguments, const std::string& workingFolder) {
    const auto m = paths_.Map(linkPath);
    if (!m || m->ReadOnly || m->IsRoot) return;
    const auto bytes = EncodeShellLink(
        TShellLinkData{target, arguments, workingFolder, DriveType(target.substr(0, 2))});
    if (!bytes) return;
    std::error_code ec;
    if (fs::is_directory(m->Host, ec)) return;
    WriteWholeFile(m->Host, std::string(bytes->begin(), bytes->end()));
}

std::optional<TShellLinkData> THostedSystem::ReadShellLink(const std::string& linkPath) const {
    const auto m = paths_.Map(linkPath);
    if (!m) return std::nullopt;
    try {
        const std::string data = ReadWholeFile(m->Host);
        return DecodeShellLink(std::vector<uint8_t>(data.begin(), data.end()));
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// Map may create the drive folder, even though this method is const.
std::optional<std::string> THostedSystem::HostPath(const std::string& windowsPath) const {
    const auto m = paths_.Map(windowsPath);
    if (!m) return std::nullopt;
    return m->Host;
}
