// The package manifest: the text file a publisher writes to describe a setup
// package for `mksetup build`.
//
//   ; comments start with ; or #
//   [setup]
//   title = Demo Application
//
//   [entry]                       one section per entry, in package order
//   source   = files/demo.exe     relative to the manifest's folder
//   target   = <p>\Demo\demo.exe  required, not blank
//   run      = 0                  one digit (default 0)
//   desktop  = ?Demo              the five shortcut fields (default empty)
//   startup  =
//   programs = Demo
//   startmenu =
//   sendto   =
//   replace  = 0                  (default 0)
//   method   = LH5                NON, RLE, LZH or LH5 (default LH5)
//
// A value is the text after `=` with the blanks around it trimmed; when what
// remains begins and ends with `"`, the quotes go and the text between them is
// kept exactly (blanks included). Section names and keys are matched ignoring
// case; values are bytes, taken as they stand (the package is in the Windows
// ANSI code page). The parser refuses, naming the line: a `|` in any value
// (it ends a package field), a run code other than one digit, an empty or
// blank target, an unreadable source, an unknown section, key or method, a
// key given twice, a line that is none of the above.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/exceptions.h"

// A manifest the builder refuses; the message begins "FILE:LINE: ".
DECLARE_EXCEPTION_CLASS(EManifestError, Exception);

struct TManifestEntry {
    int Line = 0;                          // the line of its [entry]
    std::string Source;                    // host path of the file's content
    std::string Target;
    int RunCode = 0;
    std::array<std::string, 5> Shortcuts;  // Desktop, Startup, Programs, Start Menu, SendTo
    std::string Replace = "0";
    uint8_t Method = 4;                    // a block::MethodIndex; LH5
};

struct TManifest {
    std::string Title;
    std::vector<TManifestEntry> Entries;
};

// Parses manifest text; `name` is used in messages and sources are taken
// relative to `baseFolder`. Raises EManifestError.
TManifest ParseManifest(const std::string& text, const std::string& name,
                        const std::string& baseFolder);
// Reads and parses the manifest file at `path`.
TManifest LoadManifest(const std::string& path);
