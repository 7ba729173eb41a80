// Shortcuts: the five shortcut fields of an entry become shell links (.lnk
// files) to the entry's file in the current user's shell folders.
//
// The shell folder's path comes from the registry value of the folder's name
// under "Shell Folders" of the current user's Explorer key (the Windows 95
// family's key first, then the NT family's). The link file is that path, `\`,
// the shortcut name unchanged, ".lnk"; the link's target is EntryPath, its
// arguments empty, its working folder EntryPath's folder, lower-cased.
#pragma once

#include <string>

struct TInstallRun;

// For a non-empty shortcut field: a field beginning with `?` asks first
// ("Do you want to create a <folder> shortcut for" CR <name> "?", with at
// most 255 characters of the name behind the `?`) and makes the link only on
// Yes; any other field makes a link named by the whole field without asking.
void OfferShortCut(TInstallRun& run, const std::string& field, const std::string& folder);

// Makes one link `name`.lnk to `target` in the shell folder `folder`. When
// neither Explorer key names the folder, a box with the folder name (caption
// "Error in WinShortCut") is all that happens; the run goes on without an
// error. Otherwise the link path is logged (when the log is open) before the
// link is saved, and an existing file there is deleted first. A non-text
// registry value raises ERegistryException; the face raises EOleSysError or
// EIntfCastError when the shell link object fails.
void WinShortCut(TInstallRun& run, const std::string& target, const std::string& name,
                 const std::string& folder);
