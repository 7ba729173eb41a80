/*
 * Resolves Windows paths to host paths under the machine folder one component at a time, matching
 * each against what exists ignoring ASCII case. Map cuts and cleans the components, makes sure the
 * drive folder exists, then walks the components with FindInFolder until one is missing, after
 * which the rest are appended as given. InsideMachine and OwnWindowsPath work the other way,
 * turning the installer's canonical host path into its Windows path.
 */
#include "platform/hosted/machine_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

namespace {
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A component as Windows stores it: trailing dots and blanks dropped; empty
// when the name cannot exist (forbidden characters, nothing left).
std::string CleanComponent(const std::string& c) {
    // A control byte or forbidden character empties the name. Example: "name. ." gives "name",
    // while "..." gives empty and makes Map refuse the path.
    for (unsigned char ch : c)
        if (ch < 0x20 || std::strchr("<>:\"|?*", ch)) return {};
    size_t n = c.size();
    while (n > 0 && (c[n - 1] == '.' || c[n - 1] == ' ')) --n;
    return c.substr(0, n);
}

// The entry of folder `dir` that matches `name` ignoring ASCII case, or
// `name` itself when there is none.
std::string FindInFolder(const std::string& dir, const std::string& name) {
    struct stat st;
    // The exact name is tried first so it wins without reading the folder. Otherwise the smallest
    // case-variant in byte order is taken: with "Program Files" and "PROGRAM FILES" both on the
    // host, "PROGRAM FILES" wins because 'R' sorts before 'r'.
    if (::lstat((dir + "/" + name).c_str(), &st) == 0) return name;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return name;
    std::string best;
    while (const dirent* e = ::readdir(d)) {
        const std::string candidate = e->d_name;
        if (candidate == "." || candidate == "..") continue;
        if (hosted::SameTextAscii(candidate, name) && (best.empty() || candidate < best)) best = candidate;
    }
    ::closedir(d);
    return best.empty() ? name : best;
}
} // namespace

namespace hosted {
bool SameTextAscii(const std::string& a, const std::string& b) {
    // Only A to Z are folded; bytes above 0x7F must match exactly.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != LowerChar(b[i])) return false;
    return true;
}

std::string LowerAscii(std::string s) {
    for (char& c : s) c = LowerChar(c);
    return s;
}
} // namespace hosted

TMachinePaths::TMachinePaths(std::string machine, bool hostOnZ)
    : machine_(std::move(machine)), hostOnZ_(hostOnZ) {}

std::optional<TMappedPath> TMachinePaths::Map(const std::string& windowsPath) const {
    // The API takes NUL-ended strings: nothing behind a NUL is seen.
    const std::string path = windowsPath.substr(0, windowsPath.find('\0'));
    // A drive letter and colon are required, so relative and UNC paths give nothing.
    if (path.size() < 2 || !IsDriveLetter(path[0]) || path[1] != ':') return std::nullopt;

    // Components, with "." and empty ones dropped and ".." taken lexically.
    std::vector<std::string> parts;
    // Components start right after the colon, so "C:foo" resolves like "C:\foo"; a trailing
    // separator yields an empty component that is skipped.
    size_t i = 2;
    while (i <= path.size()) {
        size_t j = path.find_first_of("\\/", i);
        if (j == std::string::npos) j = path.size();
        const std::string raw = path.substr(i, j - i);
        i = j + 1;
        if (raw.empty() || raw == ".") continue;
        if (raw == "..") {
            // ".." at the root is ignored, so "C:\..\x" is "C:\x".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        const std::string clean = CleanComponent(raw);
        if (clean.empty()) return std::nullopt;
        parts.push_back(clean);
    }

    TMappedPath m;
    m.Drive = LowerChar(path[0]);
    m.IsRoot = parts.empty();
    std::string host;
    // On the host's Z:, components are appended to an empty host path, so they resolve from "/".
    if (m.Drive == 'z' && hostOnZ_) {
        m.ReadOnly = true;
        host = "";
    } else {
        // The drive folder is matched ignoring case too, so an existing "C" serves drive c.
        const std::string folder = FindInFolder(machine_, std::string(1, m.Drive));
        host = machine_ + "/" + folder;
        struct stat st;
        // lstat makes a symbolic link in place of the drive folder count as not a folder, which
        // refuses the path.
        if (::lstat(host.c_str(), &st) != 0) {
            if (::mkdir(host.c_str(), 0755) != 0) return std::nullopt;
        } else if (!S_ISDIR(st.st_mode)) {
            return std::nullopt;
        }
    }

    bool exists = true;
    for (const std::string& part : parts) {
        // Once a component is missing, no later one is looked up and each keeps the case it was
        // given.
        const std::string name = exists ? FindInFolder(host.empty() ? "/" : host, part) : part;
        host += "/" + name;
        if (!exists) continue;
        struct stat st;
        if (::lstat(host.c_str(), &st) != 0) {
            exists = false;
        } else if (S_ISLNK(st.st_mode) && !m.ReadOnly) {
            return std::nullopt; // could lead out of the machine
        }
    }
    // The Z: root alone leaves host empty, which stands for "/".
    m.Host = host.empty() ? "/" : host;
    return m;
}

bool TMachinePaths::InsideMachine(const std::string& machine, const std::string& file) {
    // Needs "/x/" after the machine and at least one more character. Example with machine "/m":
    // "/m/d/setup" passes, "/m/dd/x" and "/m2/d/x" fail.
    if (file.size() < machine.size() + 4 || file.compare(0, machine.size(), machine) != 0 ||
        file[machine.size()] != '/')
        return false;
    // "<machine>/x/..." with a one-letter drive folder.
    return IsDriveLetter(file[machine.size() + 1]) && file[machine.size() + 2] == '/';
}

std::string TMachinePaths::OwnWindowsPath(const std::string& machine, const std::string& file) {
    std::string path;
    if (InsideMachine(machine, file)) {
        // The drive letter is upper-cased: "/m/d/setup/setup" gives "D:\setup\setup", and
        // "/opt/setup" outside the machine gives "Z:\opt\setup".
        const char drive = file[machine.size() + 1];
        path = std::string(1, static_cast<char>(drive >= 'a' ? drive - 'a' + 'A' : drive)) + ":" +
               file.substr(machine.size() + 2);
    } else {
        path = "Z:" + file;
    }
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
