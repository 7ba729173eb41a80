// Uninstall registration and the install log.
//
// The install log is a text file beside the uninstaller (uninstall.dat) that
// a separate uninstaller follows: ANSI bytes, one item a line, each line
// ended by CR LF, no header, count or end marker.
//
//   line 1      the uninstall key path as opened, e.g.
//               \Software\Microsoft\Windows NT\CurrentVersion\Uninstall\<title>
//   line 2...   each shortcut file (registry letter case) and each target
//               file (lower-cased) the run goes on to create, in run order
//
// Lines are written straight through to the file, one write each, so that
// whatever reached the log before a failure is on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/system.h"

struct TInstallRun;

// A text file written line by line with I/O checking: every failure raises
// EInOutError with an I/O message ("File access denied", "Path not found",
// "Disk write error"), for the top-level error handler.
class TInstallLog {
public:
    // Creates `path` anew (an existing file is emptied) through the face.
    void Create(TSystem& sys, const std::string& path);
    // Writes `line` followed by CR LF.
    void WriteLine(const std::string& line);
    // Closes the file; a log that is not open is left alone.
    void Close();
    bool IsOpen() const { return stream_ != nullptr; }

private:
    std::unique_ptr<TStream> stream_;
};

// The uninstall key under HKEY_LOCAL_MACHINE for a platform id, with the
// title appended and the leading `\` kept. Platform ids other than 1 use the
// NT family's key (a key path without a prefix would aim at the root, which
// the system refuses).
std::string UninstallKeyPath(uint32_t platformId, const std::string& title);

// Registers the uninstaller entry (run.EntryPath) under `displayName` and
// starts a new install log beside it (LogPath = EntryPath with ".dat"),
// closing a log already open. A refused value raises ERegistryException
// ("Failed to set data for '%s'") before any log exists; log creation and the
// key line raise EInOutError.
void RegisterUninstall(TInstallRun& run, const std::string& displayName);

// Writes `line` to the install log when it is open (LogOpen); else nothing.
void WriteLogLine(TInstallRun& run, const std::string& line);
