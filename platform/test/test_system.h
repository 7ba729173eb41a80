// The in-process face of the system interface, for unit tests: a small
// Windows machine held in memory. Nothing it does touches the host.
//
// Files: one map from a normalised key to a node. The key is the Windows path
// lower-cased (ASCII), with runs of `\` folded into one (a leading `\\` of a
// network path is kept) and no trailing `\`, so "C:\Program Files\\Tools\"
// and "c:\program files\tools" are the same node, as on Windows. A node is a
// folder or a file; a file holds its bytes in a shared buffer, so a stream
// opened on it writes straight into what the test later reads. Drive roots
// ("c:") and share roots ("\\server\share") always exist as folders.
// A node keeps the name it was first created with, for tests that look at
// letter case.
//
// Sharing: a stream opened with exclusive sharing (or by creation) makes every
// further open fail until it is destroyed; a stream shared with everyone only
// keeps exclusive opens out. HoldOpen() stands for another process that holds
// the file: exclusive opens, creation over it and deletion fail.
//
// Registry: per root, a map from the normalised key path (leading `\`
// dropped, lower-cased) to its values, each with its type and raw bytes, so a
// test can plant a value of any type.
//
// Message boxes: every box is recorded with its answer. A question (MB_YESNO)
// takes the next answer from Answers, or IDNO when none is left; any other box
// answers IDOK.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/system.h"

class TTestSystem : public TSystem {
public:
    // --- settings a test may change before the run ---
    std::string OwnPathValue = "C:\\Setup\\setup.exe";
    uint32_t PlatformIdValue = win::VER_PLATFORM_WIN32_NT;
    TLocalDate Date{2000, 1, 1};
    // Drive letter (lower case) -> GetDriveTypeA result; others are fixed.
    std::map<char, uint32_t> DriveTypes;
    // Bytes that lead a double-byte character (none: a single-byte code page).
    std::vector<uint8_t> LeadBytes;
    std::deque<int> Answers;
    // Registry writes are refused: RegSetString fails and RegCreateKey
    // creates nothing (an existing key still opens).
    bool FailRegistryWrites = false;
    // The shell link object: 0 works, 1 cannot be created (EOleSysError),
    // 2 lacks an interface (EIntfCastError).
    int ShellLinkFailure = 0;

    // --- what the run did ---
    struct TBox {
        std::string Text, Caption;
        uint32_t Flags = 0;
        int Answer = 0;
    };
    struct TLink {
        std::string Path, Target, Arguments, WorkingFolder;
        bool operator==(const TLink&) const = default;
    };
    std::vector<TBox> Boxes;
    std::vector<std::string> ShellExecuted;
    std::vector<TLink> Links;                 // every SaveShellLink, in order
    std::vector<uint32_t> Sleeps;
    std::vector<std::string> CreatedFolders;  // successful CreateFolder paths, as given
    std::vector<std::string> DeletedFiles;    // successful DeleteFile paths, as given
    std::map<std::string, std::string> DeletedBytes; // the same paths -> what the file held
    int ComInitialized = 0;
    // The calls above in the order they happened, e.g. "box:Caption",
    // "shell:c:\x.txt", "link:C:\...\x.lnk", "delete:c:\...", "sleep:10000".
    std::vector<std::string> Journal;

    // --- files, for the test ---
    void PutFile(const std::string& path, const std::string& bytes); // creates missing folders
    void PutFolder(const std::string& path);                         // and its parents
    bool IsFile(const std::string& path) const;
    bool IsFolder(const std::string& path) const;
    std::optional<std::string> FileBytes(const std::string& path) const;
    // The name a node was created with (letter case), or nullopt.
    std::optional<std::string> StoredName(const std::string& path) const;
    // Another process holds the file: exclusive opens, creation and deletion fail.
    void HoldOpen(const std::string& path, bool held = true);
    // Creation of this file fails (as for lack of rights).
    void DenyCreate(const std::string& path);
    // Writes to this file fail (as on a full disk) once it holds `limit` bytes.
    void LimitSize(const std::string& path, int64_t limit);
    // Every file path, as stored, sorted by key.
    std::vector<std::string> AllFiles() const;
    // Open streams on the file (0 once the run has closed everything).
    int OpenCount(const std::string& path) const;

    // --- registry, for the test ---
    struct TValue {
        std::string Name; // as first written
        uint32_t Type = win::REG_NONE;
        std::string Data; // string types: without the terminating zero
    };
    // Makes this a freshly set-up machine: C:\Windows with its System folder,
    // C:\Program Files, "SystemRoot" under both families' keys (no
    // "ProgramFilesDir" under the NT key, as on Windows) and the user's five
    // shell folders, registered and created.
    void SetUpFreshMachine();
    void PutValue(TRootKey root, const std::string& key, const std::string& name, uint32_t type,
                  const std::string& data);
    std::optional<TValue> Value(TRootKey root, const std::string& key,
                                const std::string& name) const;
    bool KeyExists(TRootKey root, const std::string& key) const;
    size_t KeyCount(TRootKey root) const { return keys_[int(root)].size(); }

    // --- TSystem ---
    void InitializeCom() override { ++ComInitialized; }
    std::string OwnPath() override { return OwnPathValue; }
    uint32_t PlatformId() override { return PlatformIdValue; }
    uint32_t DriveType(const std::string& root) override;
    TLocalDate LocalDate() override { return Date; }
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
    bool IsLeadByte(uint8_t byte) override;

    struct TNode; // a file or folder; public so that the stream can name it

private:
    std::shared_ptr<TNode> Find(const std::string& path) const;
    bool FolderExistsKey(const std::string& key) const;

    std::map<std::string, std::shared_ptr<TNode>> nodes_;
    std::set<std::string> denyCreate_;
    std::map<std::string, int64_t> sizeLimits_;
    struct TKey {
        std::string Name;
        std::map<std::string, TValue> Values;
    };
    std::map<std::string, TKey> keys_[2];
};

// The normalised key of a Windows path (see the top of this file).
std::string TestPathKey(const std::string& path);
