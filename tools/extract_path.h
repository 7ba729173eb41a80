// Where `mksetup extract` puts an entry's file: a path under the extraction
// folder that mirrors the entry's target path, and never leaves that folder.
//
//   <p>\Demo\demo.exe     -> p/Demo/demo.exe       (a leading place-holder
//   <W>\System\x.dll      -> w/System/x.dll         becomes its letter)
//   D:\Data\notes.txt     -> drive-d/Data/notes.txt (a drive letter)
//   \Data\notes.txt       -> Data/notes.txt         (the installer's drive)
//   <p>\A\..\b.txt        -> p/b.txt                (".." within the path)
//
// The target is trimmed as the installer trims it and cut at a NUL; `\` and
// `/` both separate; empty and "." components are dropped. A ".." that would
// climb above the mapped top, or a path that names no file, is refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The components of the relative path, or nothing with the reason in `why`.
std::optional<std::vector<std::string>> ExtractPath(const std::string& target, std::string& why);
