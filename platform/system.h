// The system interface of the installer: every Windows service the install
// run calls, behind one abstract class, so that the run is the same code on
// every face.
//
// Faces:
//   - win32   (platform/win32/):  the real Windows API, ANSI calls throughout;
//   - hosted  (platform/hosted/): Linux, a Windows machine kept in a folder;
//   - test    (platform/test/):   in-process, scripted, for unit tests.
//
// Paths and texts are 8-bit strings in the ANSI code page, exactly as the
// package holds them; Windows paths use `\`. A face never throws for a
// result the run does not examine (folder creation, deletion, shell
// execution, shell link setters); it throws the platform's exceptions where
// the run expects a failure to end it (see each operation).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/streams.h"

// Values of the Windows API that the run uses.
namespace win {
inline constexpr uint32_t DRIVE_UNKNOWN = 0, DRIVE_NO_ROOT_DIR = 1, DRIVE_REMOVABLE = 2,
                          DRIVE_FIXED = 3, DRIVE_REMOTE = 4, DRIVE_CDROM = 5, DRIVE_RAMDISK = 6;
inline constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr uint32_t VER_PLATFORM_WIN32_WINDOWS = 1, VER_PLATFORM_WIN32_NT = 2;
inline constexpr uint32_t MB_OK = 0x0, MB_YESNO = 0x4, MB_ICONERROR = 0x10,
                          MB_ICONQUESTION = 0x20, MB_TASKMODAL = 0x2000, MB_TOPMOST = 0x40000;
inline constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;
inline constexpr uint32_t REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3,
                          REG_DWORD = 4, REG_MULTI_SZ = 7;
inline constexpr int SW_SHOW = 5;
} // namespace win

enum class TRootKey { LocalMachine, CurrentUser };

struct TLocalDate {
    int Year = 0, Month = 0, Day = 0;
};

class TSystem {
public:
    virtual ~TSystem() = default;

    // --- process and environment ---
    // CoInitialize(nil) for the calling thread.
    virtual void InitializeCom() = 0;
    // GetModuleFileNameA(0): the running installer's full path as the system
    // reports it (not lower-cased).
    virtual std::string OwnPath() = 0;
    // GetVersionExA (dwOSVersionInfoSize 148): dwPlatformId.
    virtual uint32_t PlatformId() = 0;
    // GetDriveTypeA(root), root like "c:\".
    virtual uint32_t DriveType(const std::string& root) = 0;
    // GetLocalTime: year, month and day.
    virtual TLocalDate LocalDate() = 0;
    // IsDBCSLeadByte: whether `byte` begins a double-byte character in the
    // ANSI code page (path scanning must not take its second byte for a `\`).
    // Single-byte code pages have none, hence the default.
    virtual bool IsLeadByte(uint8_t /*byte*/) { return false; }
    virtual void Sleep(uint32_t milliseconds) = 0;

    // --- files ---
    // GetFileAttributesA: the attributes, or INVALID_FILE_ATTRIBUTES.
    virtual uint32_t FileAttributes(const std::string& path) = 0;
    // CreateDirectoryA(path, no security attributes); true on success.
    virtual bool CreateFolder(const std::string& path) = 0;
    // DeleteFileA; true on success.
    virtual bool DeleteFile(const std::string& path) = 0;
    // A file stream on a Windows path, with the platform's open and sharing
    // modes (file_stream.h): fmOpenRead | fmShareDenyNone for the installer's
    // own file, fmOpenReadWrite | fmShareExclusive for an existing target,
    // fmCreate for a new target or log. Raises EFOpenError ("Cannot open file
    // %s") or EFCreateError ("Cannot create file %s"), naming `path`.
    virtual std::unique_ptr<TStream> OpenFile(const std::string& path, uint16_t mode) = 0;

    // --- user interface ---
    // MessageBoxA with no owner window; returns IDOK, IDYES, IDNO, ...
    virtual int MessageBox(const std::string& text, const std::string& caption,
                           uint32_t flags) = 0;

    // --- registry ---
    // Opens `keyPath` under `root` for full access, creating it and missing
    // parents; true when the key is open afterwards. A leading `\` in
    // `keyPath` means the root's top.
    virtual bool RegCreateKey(TRootKey root, const std::string& keyPath) = 0;
    // Reads a value. False when the key or the value does not exist (or the
    // key cannot be opened); otherwise `type` and `data` (for string types,
    // without the terminating zero) are set.
    virtual bool RegQueryValue(TRootKey root, const std::string& keyPath,
                               const std::string& name, uint32_t& type, std::string& data) = 0;
    // Writes a REG_SZ value (with its terminating zero) into an existing or
    // new key; false when the system refuses.
    virtual bool RegSetString(TRootKey root, const std::string& keyPath, const std::string& name,
                              const std::string& value) = 0;

    // --- shell ---
    // ShellExecuteA(no window, no verb, file, no parameters, no directory,
    // SW_SHOW); does not wait and reports nothing.
    virtual void ShellExecute(const std::string& file) = 0;
    // Creates the shell link object and saves a link at `linkPath` with the
    // given target, arguments and working folder (SetArguments, SetPath,
    // SetWorkingDirectory, then IPersistFile::Save with fRemember FALSE).
    // Raises EOleSysError when the object cannot be created and
    // EIntfCastError ("Interface not supported") when it lacks an interface;
    // failures of the setters and of Save are silent.
    virtual void SaveShellLink(const std::string& linkPath, const std::string& target,
                               const std::string& arguments, const std::string& workingFolder) = 0;
};
