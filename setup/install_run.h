// The install run: the installer's whole life, from start-up through the
// confirmation and the entry loop to completion, and the top-level error
// handler that ends any run a step does not catch.
//
// TInstallRun holds the run state. Its members carry the names the other
// installer files (target_path, shortcuts, uninstall_log) use, because those
// are steps of this run and work on the same state:
//
//   OwnPath          the installer's full path, lower-cased
//   ReportedOwnPath  the same as the system reported it (letter case kept);
//                    the drive rule copies its drive or share from here
//   OwnName          file name part of OwnPath
//   SourceFolder     folder of OwnPath, ending in `\`; "c:\" when the
//                    installer runs from a removable disk or a CD-ROM
//   PlatformId       1 = Windows 95 family, 2 = NT family
//   WindowsFolder, ProgramFilesFolder
//                    from the registry or their defaults (target_path.h)
//   SetupTitle       package title, or OwnName when that is empty; caption of
//                    every box and last component of the uninstall key
//   ReportText       report lines, each beginning with CR
//   HadErrors        an entry failed; decides the report box and the log's fate
//   LogOpen, LogPath, Log
//                    the install log (uninstall_log.h)
//   EntryPath, RunCode, ReplaceField
//                    the current entry
//   RunAfterPath     the last file extracted with run code 2
//   Squeezer         the one component of the run, every property initial
//   PackageStream    the installer's own file, read-only, shared with all
//   Package          reads the package from PackageStream
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/system.h"
#include "setup/package_reader.h"
#include "setup/path_text.h"
#include "setup/uninstall_log.h"
#include "squeezer/squeezer.h"

// Texts of the run, used exactly.
namespace runtext {
inline constexpr const char* ConfirmHead = "You are about to install:     \r\r\"";
inline constexpr const char* ConfirmTail = "\"\r\rDo you want to continue?";
inline constexpr const char* ReplaceHead = "You are about to replace:     \r\r\"";
inline constexpr const char* ReplaceTail = "\"\r\rDo you want to replace it?";
inline constexpr const char* Cancelled = "\r\nInstallation terminated at user's request\r";
inline constexpr const char* FileInUse = "\rERROR: Can not delete. File currently in use...";
inline constexpr const char* ExtractFailed = "\rERROR: Extract failed - aborting installation";
inline constexpr const char* CompletedWithErrors = "\rCompleted WITH ERRORS";
// Our own line for a target path that is empty once trimmed (the entry is
// skipped, its items consumed).
inline constexpr const char* EmptyTarget = "\rERROR: Empty target path - file skipped";
inline constexpr const char* ErrorCaption = "Application Error";
} // namespace runtext

// Message box flags of the run.
namespace boxflags {
inline constexpr uint32_t Question = win::MB_YESNO | win::MB_ICONQUESTION | win::MB_TOPMOST;
inline constexpr uint32_t Report = win::MB_OK | win::MB_TOPMOST;
inline constexpr uint32_t Error = win::MB_OK | win::MB_ICONERROR | win::MB_TASKMODAL;
static_assert(Question == 0x40024 && Report == 0x40000 && Error == 0x2010);
} // namespace boxflags

struct TInstallRun {
    explicit TInstallRun(TSystem& sys) : Sys(sys) {}

    TSystem& Sys;
    std::string OwnPath, ReportedOwnPath, OwnName, SourceFolder;
    uint32_t PlatformId = 0;
    std::string WindowsFolder, ProgramFilesFolder;
    std::string SetupTitle, ReportText;
    bool HadErrors = false;
    bool MoreEntries = false;
    bool LogOpen = false;
    std::string LogPath;
    TInstallLog Log;
    std::string EntryPath;
    int RunCode = 0;
    std::string ReplaceField;
    std::string RunAfterPath;
    std::unique_ptr<TSqueezer> Squeezer;
    std::unique_ptr<TStream> PackageStream;
    std::unique_ptr<TPackageReader> Package;

    // The face's lead-byte test, for the path helpers.
    TLeadByteTest LeadBytes() {
        return [this](uint8_t b) { return Sys.IsLeadByte(b); };
    }
    // A question box (caption SetupTitle); true only on IDYES.
    bool Ask(const std::string& text);
};

// The text of the top-level error handler's box: "Exception %s in module %s
// at %p.\n%s%s" with the failure's kind, the module's file name, the address
// as 8 upper-case hex digits, the message, and "." unless the message already
// ends with one.
std::string ErrorBoxText(const std::string& kind, const std::string& module, uint32_t address,
                         const std::string& message);
