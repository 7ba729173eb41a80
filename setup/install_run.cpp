#include "setup/install_run.h"

#include <new>

#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "setup/installer.h"
#include "setup/shortcuts.h"
#include "setup/target_path.h"
#include "setup/uninstall_log.h"

namespace {
constexpr const char* kUninstallerName = "uninstall.exe";
constexpr uint32_t kRunCode3Wait = 10000; // milliseconds
constexpr size_t kMaxQuotedName = 255;

// Start-up: everything the run learns before it reads the title.
void StartUp(TInstallRun& run) {
    TSystem& sys = run.Sys;
    sys.InitializeCom();
    run.HadErrors = false;
    run.LogOpen = false;
    run.LogPath.clear();

    run.ReportedOwnPath = sys.OwnPath();
    run.OwnPath = LowerAscii(run.ReportedOwnPath);
    run.SourceFolder = FolderPart(run.OwnPath, run.LeadBytes());
    run.OwnName = FileNamePart(run.OwnPath, run.LeadBytes());
    if (run.SourceFolder.empty() || run.SourceFolder.back() != '\\') run.SourceFolder += '\\';

    // An installer on a floppy or CD-ROM puts "<c>" files on drive C: instead.
    auto driveOf = [&sys](const std::string& path) {
        return sys.DriveType(path.substr(0, 1) + ":\\");
    };
    if (driveOf(run.SourceFolder) == win::DRIVE_REMOVABLE) run.SourceFolder = "c:\\";
    if (driveOf(run.SourceFolder) == win::DRIVE_CDROM) run.SourceFolder = "c:\\";

    run.Squeezer = std::make_unique<TSqueezer>(nullptr);
    run.PackageStream = sys.OpenFile(run.ReportedOwnPath, fmOpenRead | fmShareDenyNone);
    run.Package = std::make_unique<TPackageReader>(*run.PackageStream);
    run.Package->Locate();

    run.PlatformId = sys.PlatformId();
    LoadSystemFolders(run);

    run.SetupTitle.clear();
    run.ReportText.clear();
    run.SetupTitle = run.Package->ReadField("title");
    run.Package->ReadReserved();
}

void FreePackage(TInstallRun& run) {
    run.Package.reset();
    run.Squeezer.reset();
    run.PackageStream.reset();
}

// The replace decision: whether the entry's file is to be written.
bool ShouldWrite(TInstallRun& run) {
    if (!FileExists(run.Sys, run.EntryPath) || run.ReplaceField.empty() ||
        run.ReplaceField[0] != pkg::kReplaceKeep)
        return true;
    if (run.ReplaceField.size() == 1) return false;
    return run.Ask(std::string(runtext::ReplaceHead) + run.ReplaceField.substr(1, kMaxQuotedName) +
                   runtext::ReplaceTail);
}

// Opens the target for writing: an existing file exclusively and cut to
// length 0, or a new one. Returns null when an existing file is in use (the
// entry is then reported and skipped); a new file that cannot be created
// raises EFCreateError for the top-level handler.
std::unique_ptr<TStream> OpenTarget(TInstallRun& run) {
    if (FileExists(run.Sys, run.EntryPath)) {
        std::unique_ptr<TStream> target;
        try {
            target = run.Sys.OpenFile(run.EntryPath, fmOpenReadWrite | fmShareExclusive);
        } catch (const Exception&) {
            run.ReportText += runtext::FileInUse;
            run.HadErrors = true;
            return nullptr;
        }
        // Emptied first, so that a shorter content leaves no old tail behind.
        target->SetSize(0);
        return target;
    }
    return run.Sys.OpenFile(run.EntryPath, fmCreate);
}

void Extract(TInstallRun& run, std::unique_ptr<TStream> target, TMemoryStream& block) {
    WriteLogLine(run, run.EntryPath);
    block.SetPosition(0);
    try {
        if (run.RunCode == 3) run.Sys.Sleep(kRunCode3Wait);
        run.Squeezer->ExpandBlock(*target, block);
        target.reset();
        if (run.RunCode == 1) run.Sys.ShellExecute(run.EntryPath);
        if (run.RunCode == 2) run.RunAfterPath = run.EntryPath;
    } catch (...) {
        // Whatever failed, the file keeps what reached it and no later entry
        // is read.
        target.reset();
        run.ReportText += runtext::ExtractFailed;
        run.MoreEntries = false;
        run.HadErrors = true;
    }
}

// One entry, from its target path field to its block.
void RunEntry(TInstallRun& run) {
    TPackageReader& pkgReader = *run.Package;
    const std::string raw = pkgReader.ReadField("target path");
    if (raw.empty()) {
        run.MoreEntries = false;
        if (run.HadErrors) run.ReportText += runtext::CompletedWithErrors;
        return;
    }

    // A path of blanks only names no file: the entry is read to its end and
    // skipped, and the run reports it.
    const bool skipped = TrimControls(raw).empty();
    run.EntryPath = skipped ? std::string() : ResolveTargetPath(run, raw);
    run.RunCode = pkgReader.ReadRunCode();

    const bool isUninstaller = !skipped && FileNamePart(run.EntryPath, run.LeadBytes()) == kUninstallerName;
    static const char* const kFieldNames[pkg::kShortcutFields] = {
        "Desktop field", "Startup field", "Programs field", "Start Menu field", "SendTo field"};
    for (int i = 0; i < pkg::kShortcutFields; ++i) {
        const std::string field = pkgReader.ReadField(kFieldNames[i]);
        if (skipped || field.empty()) continue;
        const std::string folder(pkg::kShortcutFolders[i]);
        if (i == pkg::kStartup && isUninstaller)
            RegisterUninstall(run, field);
        else
            OfferShortCut(run, field, folder);
    }
    run.ReplaceField = pkgReader.ReadField("replace field");

    TMemoryStream block;
    pkgReader.ReadBlock(pkgReader.ReadBlockSize(), block);
    // From here on the package stands at the next entry, whatever happens.

    if (skipped) {
        run.ReportText += runtext::EmptyTarget;
        run.HadErrors = true;
        return;
    }
    if (!ShouldWrite(run)) return;
    block.SetPosition(0);
    std::unique_ptr<TStream> target = OpenTarget(run);
    if (target) Extract(run, std::move(target), block);
}

void Complete(TInstallRun& run) {
    if (!run.RunAfterPath.empty()) run.Sys.ShellExecute(run.RunAfterPath);
    FreePackage(run);
    if (run.LogOpen) run.Log.Close();
    if (run.HadErrors) {
        run.Sys.MessageBox(run.ReportText, run.SetupTitle, boxflags::Report);
        if (run.LogOpen) run.Sys.DeleteFile(run.LogPath);
    }
}

int Install(TInstallRun& run) {
    StartUp(run);

    if (run.SetupTitle.empty()) {
        run.SetupTitle = run.OwnName;
    } else if (!run.Ask(runtext::ConfirmHead + run.SetupTitle + runtext::ConfirmTail)) {
        run.ReportText += runtext::Cancelled;
        FreePackage(run);
        run.Sys.MessageBox(run.ReportText, run.SetupTitle, boxflags::Report);
        return 0;
    }

    run.MoreEntries = true;
    while (run.MoreEntries) RunEntry(run);

    Complete(run);
    return 0;
}

// The top-level error handler's box. The address is where the run's code
// lies in memory; only its form is fixed.
int ShowTopLevelError(TSystem& sys, const std::string& module, const char* kind,
                      const std::string& message) {
    const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&RunInstaller));
    sys.MessageBox(ErrorBoxText(kind, module, address, message), runtext::ErrorCaption,
                   boxflags::Error);
    return 1;
}
} // namespace

bool TInstallRun::Ask(const std::string& text) {
    return Sys.MessageBox(text, SetupTitle, boxflags::Question) == win::IDYES;
}

std::string ErrorBoxText(const std::string& kind, const std::string& module, uint32_t address,
                         const std::string& message) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex(8, '0');
    for (int i = 7; i >= 0; --i, address >>= 4) hex[static_cast<size_t>(i)] = kDigits[address & 15];
    const bool stop = !message.empty() && message.back() == '.';
    return "Exception " + kind + " in module " + module + " at " + hex + ".\n" + message +
           (stop ? "" : ".");
}

int RunInstaller(TSystem& sys) {
    TInstallRun run(sys);
    // The module name is the installer's file name as the system reports it.
    auto moduleName = [&run, &sys]() {
        std::string own = run.ReportedOwnPath;
        if (own.empty()) {
            try {
                own = sys.OwnPath();
            } catch (...) {
            }
        }
        return FileNamePart(own, run.LeadBytes());
    };
    try {
        return Install(run);
    } catch (const Exception& e) {
        return ShowTopLevelError(sys, moduleName(), e.ClassName(), e.Message);
    } catch (const std::bad_alloc&) {
        return ShowTopLevelError(sys, moduleName(), "EOutOfMemory", msg::OutOfMemory);
    } catch (const std::exception& e) {
        return ShowTopLevelError(sys, moduleName(), "Exception", e.what());
    }
}
