/*
 * Registers the uninstaller under the platform's uninstall key and opens the install log that
 * records what the run creates. RegisterUninstall writes DisplayName and UninstallString, then
 * replaces any open log with a new file at EntryPath with its extension changed to ".dat", sets
 * LogOpen and writes the key path as the first line. WriteLogLine appends later lines only while
 * LogOpen holds. TInstallLog turns stream failures into EInOutError with run-time I/O codes.
 */
#include "setup/uninstall_log.h"

#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "setup/install_run.h"
#include "setup/target_path.h"

namespace {
constexpr const char* kUninstallKey95 = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const char* kUninstallKeyNt =
    "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Uninstall\\";
constexpr const char* kLogExtension = ".dat";
// I/O codes of the run-time library behind the messages of msg::IoError.
constexpr int kPathNotFound = 3, kAccessDenied = 5, kDiskWriteError = 101;
} // namespace

void TInstallLog::Create(TSystem& sys, const std::string& path) {
    Close();
    try {
        stream_ = sys.OpenFile(path, fmCreate);
    } catch (const EStreamError&) {
        // A failed creation is sorted by its folder: if the folder exists, the file itself was
        // refused (code 5); if not, the path was not found (code 3).
        const bool folderThere = FolderExists(sys, FolderPart(path, [&sys](uint8_t b) {
                                                  return sys.IsLeadByte(b);
                                              }));
        throw EInOutError(msg::IoError(folderThere ? kAccessDenied : kPathNotFound));
    }
}

void TInstallLog::WriteLine(const std::string& line) {
    // A write before Create or after Close reports access denied instead of using an empty stream.
    if (!stream_) throw EInOutError(msg::IoError(kAccessDenied));
    const std::string bytes = line + "\r\n";
    // A short write, fewer bytes than the line plus CR LF, counts as a disk write error and is not
    // retried.
    if (stream_->Write(bytes.data(), static_cast<int32_t>(bytes.size())) !=
        static_cast<int32_t>(bytes.size()))
        throw EInOutError(msg::IoError(kDiskWriteError));
}

void TInstallLog::Close() { stream_.reset(); }

std::string UninstallKeyPath(uint32_t platformId, const std::string& title) {
    return (platformId == win::VER_PLATFORM_WIN32_WINDOWS ? kUninstallKey95 : kUninstallKeyNt) +
           title;
}

void RegisterUninstall(TInstallRun& run, const std::string& displayName) {
    TSystem& sys = run.Sys;
    const std::string key = UninstallKeyPath(run.PlatformId, run.SetupTitle);
    sys.RegCreateKey(TRootKey::LocalMachine, key); // not examined: the writes tell
    if (!sys.RegSetString(TRootKey::LocalMachine, key, "DisplayName", displayName))
        throw ERegistryException(msg::FailedToSetData("DisplayName"));
    if (!sys.RegSetString(TRootKey::LocalMachine, key, "UninstallString", run.EntryPath))
        throw ERegistryException(msg::FailedToSetData("UninstallString"));

    // A second registration closes the log in use, with all it holds, and
    // starts the new one afresh.
    run.Log.Close();
    run.LogPath = ChangeFileExt(run.EntryPath, kLogExtension, run.LeadBytes());
    run.Log.Create(sys, run.LogPath);
    // LogOpen is set only after Create has returned, so a log that could not be created is never
    // marked open here.
    run.LogOpen = true;
    run.Log.WriteLine(key);
}

void WriteLogLine(TInstallRun& run, const std::string& line) {
    if (run.LogOpen) run.Log.WriteLine(line);
}
