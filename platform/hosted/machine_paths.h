// Windows paths on the hosted machine: a folder of the host that holds one
// subfolder per drive.
//
//   <machine>/                 SETUP_MACHINE
//     c/ d/ ...                drive C:, D:, ... (created on first use)
//     registry.reg             the registry (registry_file.h)
//     messagebox.log shell.log what the run showed and opened
//
// A Windows path is resolved one component at a time, as Windows would find
// it: each component is matched against what exists in its folder ignoring
// ASCII case (an exact match wins; among several case-variants made on the
// host, the first in byte order), and a name that does not exist yet keeps
// the case it was given. Empty components (the doubled `\` that "<c>\" gives)
// and "." are ignored, ".." steps up but never above the drive's root, and a
// trailing `\` is allowed. Trailing dots and blanks of a component are dropped
// and the characters Windows forbids in names (< > : " | ? * and controls)
// make the path unusable, so files made here can also exist on Windows.
//
// Nothing outside the machine folder is ever written: a symbolic link met on a
// drive of the machine makes the path unusable, and when the installer runs
// from outside the folder, its own location is drive Z:, which maps onto the
// host's root read-only.
#pragma once

#include <optional>
#include <string>

struct TMappedPath {
    std::string Host;      // the host path ("<machine>/c/Program Files/x")
    char Drive = 0;        // the drive letter, lower case
    bool ReadOnly = false; // on the host's Z: drive
    bool IsRoot = false;   // the path names the drive's root itself
};

class TMachinePaths {
public:
    // `machine`: the machine folder (made absolute and canonical by the
    // caller). `hostOnZ`: drive Z: is the host's root, read-only.
    TMachinePaths(std::string machine, bool hostOnZ);

    // The host path of a Windows path, or nothing when the machine cannot
    // reach it (no drive letter, a forbidden character, a symbolic link on the
    // way). The drive's folder is created when it does not exist yet.
    std::optional<TMappedPath> Map(const std::string& windowsPath) const;

    // The Windows path the installer at host path `file` reports as its own:
    // "D:\setup\setup" for <machine>/d/setup/setup, else "Z:" and the
    // absolute path with `/` turned into `\`. `file` is canonical.
    static std::string OwnWindowsPath(const std::string& machine, const std::string& file);
    // Whether `file` (canonical) lies in a drive folder of `machine`.
    static bool InsideMachine(const std::string& machine, const std::string& file);

    const std::string& Machine() const { return machine_; }
    bool HostOnZ() const { return hostOnZ_; }

private:
    std::string machine_;
    bool hostOnZ_;
};

// ASCII-only case folding, as Windows compares names in the ANSI code page.
namespace hosted {
bool SameTextAscii(const std::string& a, const std::string& b);
std::string LowerAscii(std::string s);
} // namespace hosted
