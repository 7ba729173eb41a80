// The hosted face: a Windows machine kept in a folder of a Linux host (see
// machine_paths.h for the folder, hosted_config.h for the environment).
//
//  - Files and folders live under the machine folder's drive folders; paths
//    resolve ignoring case. A file another process holds with an exclusive
//    flock is "open by someone else".
//  - The registry is registry.reg in the folder (registry_file.h), written
//    back after every change.
//  - Message boxes are answered from SETUP_ANSWERS, the terminal or No, and
//    appended to messagebox.log (message_log.h).
//  - Shell execution is recorded in shell.log, one line per call holding the
//    path as given; nothing is run.
//  - Shell links are real .lnk files (platform/lnk/shell_link.h).
//
// A machine folder without registry.reg is a new machine: the constructor
// gives it the registry values and folders a fresh Windows installation has,
// before anything else happens and whatever the user later answers.
#pragma once

#include <optional>

#include "platform/hosted/hosted_config.h"
#include "platform/hosted/machine_paths.h"
#include "platform/hosted/message_log.h"
#include "platform/hosted/registry_file.h"
#include "platform/lnk/shell_link.h"
#include "platform/system.h"

class THostedSystem : public TSystem {
public:
    // Opens (and, when new, initialises) the machine. Raises Exception with a
    // clear message when the folder cannot be made or registry.reg cannot be
    // read; nothing is changed then.
    explicit THostedSystem(const THostedConfig& config);

    void InitializeCom() override {}
    std::string OwnPath() override { return ownPath_; }
    uint32_t PlatformId() override { return platform_; }
    uint32_t DriveType(const std::string& root) override;
    TLocalDate LocalDate() override;
    void Sleep(uint32_t milliseconds) override;

    uint32_t FileAttributes(const std::string& path) override;
    bool CreateFolder(const std::string& path) override;
    bool DeleteFile(const std::string& path) override;
    std::unique_ptr<TStream> OpenFile(const std::string& path, uint16_t mode) override;

    int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override;

    bool RegCreateKey(TRootKey root, const std::string& keyPath) override;
    bool RegQueryValue(TRootKey root, const std::string& keyPath, const std::string& name,
                       uint32_t& type, std::string& data) override;
    bool RegSetString(TRootKey root, const std::string& keyPath, const std::string& name,
                      const std::string& value) override;

    void ShellExecute(const std::string& file) override;
    void SaveShellLink(const std::string& linkPath, const std::string& target,
                       const std::string& arguments, const std::string& workingFolder) override;

    // --- for tests and tools ---
    // Any value type, written to registry.reg at once; false when it cannot be
    // saved.
    bool RegSetValue(TRootKey root, const std::string& keyPath, const std::string& name,
                     uint32_t type, const std::string& data);
    // The settings of the .lnk file at a Windows path, or nothing.
    std::optional<TShellLinkData> ReadShellLink(const std::string& linkPath) const;
    // The host path of a Windows path, or nothing.
    std::optional<std::string> HostPath(const std::string& windowsPath) const;
    // The machine folder (absolute).
    const std::string& Machine() const { return paths_.Machine(); }

    // The files of the machine folder.
    static constexpr const char* kRegistryFile = "registry.reg";
    static constexpr const char* kMessageBoxLog = "messagebox.log";
    static constexpr const char* kShellLog = "shell.log";

private:
    void InitialiseNewMachine();
    bool SaveRegistry();
    void AppendLine(const char* file, const std::string& line);

    TMachinePaths paths_;
    std::string ownPath_;
    uint32_t platform_;
    std::map<char, uint32_t> driveTypes_;
    std::optional<TLocalDate> date_;
    TAnswerSource answers_;
    TRegistryFile registry_;
};

// The root key's name as registry.reg writes it.
const char* RootKeyName(TRootKey root);
