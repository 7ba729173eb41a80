#include "setup/shortcuts.h"

#include "setup/install_run.h"
#include "setup/target_path.h"

namespace {
// Both keys are spelt as the run has always opened them; the registry
// ignores their letter case.
constexpr const char* kExplorerKeys[] = {"Software\\Microsoft\\windows\\CurrentVersion\\Explorer",
                                         "Software\\Microsoft\\windows nt\\CurrentVersion\\Explorer"};
constexpr const char* kShellFolders = "\\Shell Folders";
constexpr const char* kMissingFolderCaption = "Error in WinShortCut";
constexpr size_t kMaxName = 255;
} // namespace

void OfferShortCut(TInstallRun& run, const std::string& field, const std::string& folder) {
    if (!field.empty() && field[0] == '?') {
        const std::string name = field.substr(1, kMaxName);
        if (run.Ask("Do you want to create a " + folder + " shortcut for\r" + name + "?"))
            WinShortCut(run, run.EntryPath, name, folder);
        return;
    }
    WinShortCut(run, run.EntryPath, field, folder);
}

void WinShortCut(TInstallRun& run, const std::string& target, const std::string& name,
                 const std::string& folder) {
    TSystem& sys = run.Sys;
    std::string shellFolder;
    for (const char* key : kExplorerKeys) {
        sys.RegCreateKey(TRootKey::CurrentUser, key); // opened for full access; not examined
        shellFolder =
            ReadRegText(sys, TRootKey::CurrentUser, std::string(key) + kShellFolders, folder);
        if (!shellFolder.empty()) break;
    }
    if (shellFolder.empty()) {
        sys.MessageBox(folder, kMissingFolderCaption, boxflags::Report);
        return;
    }

    const std::string linkPath = shellFolder + "\\" + name + ".lnk";
    // Logged before the link exists, so that a link whose saving then fails
    // is still listed for the uninstaller.
    WriteLogLine(run, linkPath);
    if (FileExists(sys, linkPath)) sys.DeleteFile(linkPath);
    sys.SaveShellLink(linkPath, target, "", LowerAscii(FolderPart(target, run.LeadBytes())));
}
