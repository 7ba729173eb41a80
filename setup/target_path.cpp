#include "setup/target_path.h"

#include "platform/exceptions.h"
#include "setup/install_run.h"

namespace {
constexpr const char* kWindowsKey = "\\Software\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kWindowsNtKey = "\\Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kDefaultWindowsFolder = "c:\\Windows";
constexpr const char* kDefaultProgramFilesFolder = "c:\\Program files";
// What a prefix place-holder keeps of the text behind it.
constexpr size_t kKeptAfterPlaceholder = 255;

// Days from 1 January 1970 to a civil date (proleptic Gregorian), valid for
// any year; the usual era-based count, so no table and no loop.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
// 30 December 1899 is day 0 of the count; it lies 25,569 days before 1970.
constexpr int64_t kDaysFrom1899To1970 = 25569;
} // namespace

std::string ReadRegText(TSystem& sys, TRootKey root, const std::string& key,
                        const std::string& name) {
    uint32_t type = win::REG_NONE;
    std::string data;
    if (!sys.RegQueryValue(root, key, name, type, data) || data.empty()) return {};
    if (type != win::REG_SZ && type != win::REG_EXPAND_SZ)
        throw ERegistryException(msg::InvalidDataType(name));
    const size_t zero = data.find('\0');
    if (zero != std::string::npos) data.resize(zero);
    return data;
}

void LoadSystemFolders(TInstallRun& run) {
    const char* key = run.PlatformId == win::VER_PLATFORM_WIN32_WINDOWS ? kWindowsKey
                      : run.PlatformId == win::VER_PLATFORM_WIN32_NT    ? kWindowsNtKey
                                                                         : nullptr;
    run.WindowsFolder.clear();
    run.ProgramFilesFolder.clear();
    if (key) {
        run.Sys.RegCreateKey(TRootKey::LocalMachine, key); // result not examined
        run.WindowsFolder = ReadRegText(run.Sys, TRootKey::LocalMachine, key, "SystemRoot");
        run.ProgramFilesFolder =
            ReadRegText(run.Sys, TRootKey::LocalMachine, key, "ProgramFilesDir");
        // The NT family's values are lower-cased; the 95 family's kept as stored.
        if (run.PlatformId == win::VER_PLATFORM_WIN32_NT) {
            run.WindowsFolder = LowerAscii(run.WindowsFolder);
            run.ProgramFilesFolder = LowerAscii(run.ProgramFilesFolder);
        }
    }
    if (run.WindowsFolder.empty()) run.WindowsFolder = kDefaultWindowsFolder;
    if (run.ProgramFilesFolder.empty()) run.ProgramFilesFolder = kDefaultProgramFilesFolder;
}

std::string UniqueName(const TLocalDate& date) {
    const int64_t days = DaysFromCivil(date.Year, date.Month, date.Day) + kDaysFrom1899To1970;
    uint64_t value = static_cast<uint64_t>(days) * 100000u;
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    do {
        hex.insert(hex.begin(), kDigits[value & 15]);
        value >>= 4;
    } while (value);
    if (hex.size() < 8) hex.insert(0, 8 - hex.size(), '0');
    return hex;
}

bool FolderExists(TSystem& sys, const std::string& path) {
    const uint32_t a = sys.FileAttributes(path);
    return a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(TSystem& sys, const std::string& path) {
    const uint32_t a = sys.FileAttributes(path);
    return a != win::INVALID_FILE_ATTRIBUTES && !(a & win::FILE_ATTRIBUTE_DIRECTORY);
}

void EnsureFolder(TSystem& sys, const std::string& folderIn) {
    const TLeadByteTest isLead = [&sys](uint8_t b) { return sys.IsLeadByte(b); };
    std::string folder = folderIn;
    if (!folder.empty() && folder.back() == '\\' && !EndsInTrailByte(folder, isLead))
        folder.pop_back();
    if (folder.size() < 3 || FolderExists(sys, folder)) return;
    const std::string parent = FolderPart(folder, isLead);
    // A folder with no delimiter has no parent to make; "\\" stops there too.
    if (parent == folder) return;
    EnsureFolder(sys, parent);
    sys.CreateFolder(folder); // result not examined
}

std::string ResolveTargetPath(TInstallRun& run, const std::string& raw) {
    std::string path = TrimControls(raw);

    // Prefix place-holders, each tested on what the previous one left.
    const std::string system = run.WindowsFolder + "\\system";
    const struct {
        const char* tag;
        const std::string& replacement;
    } prefixes[] = {{"<c>", run.SourceFolder},
                    {"<w>", run.WindowsFolder},
                    {"<s>", system},
                    {"<p>", run.ProgramFilesFolder}};
    for (const auto& p : prefixes) {
        if (LowerAscii(path.substr(0, 3)) == p.tag)
            path = p.replacement + path.substr(std::min<size_t>(3, path.size()),
                                               kKeptAfterPlaceholder);
    }

    // The unique name, at its first occurrence only.
    const size_t u = LowerAscii(path).find("<u>");
    if (u != std::string::npos)
        path = path.substr(0, u) + UniqueName(run.Sys.LocalDate()) +
               path.substr(u + 3, kKeptAfterPlaceholder);

    // A path without a drive gets the installer's: its drive letter and colon,
    // or, for an installer on a network path, its share root \\server\share
    // (the two backslashes alone would name no place at all).
    if (path.find(':') == std::string::npos) {
        if (path.empty() || path[0] != '\\') path.insert(0, "\\");
        const std::string& own = run.ReportedOwnPath;
        std::string root = own.substr(0, 2);
        if (own.size() > 2 && own[0] == '\\' && own[1] == '\\') {
            const size_t server = own.find('\\', 2);
            const size_t share = server == std::string::npos ? std::string::npos
                                                             : own.find('\\', server + 1);
            if (share != std::string::npos) root = own.substr(0, share);
        }
        path = root + path;
    }

    // Folders get the letter case the path has now; the file itself is
    // created under the lower-cased path.
    EnsureFolder(run.Sys, FolderPart(path, run.LeadBytes()));
    return LowerAscii(path);
}
