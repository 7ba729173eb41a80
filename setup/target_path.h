// Target paths: where an entry's file goes, and the folders it needs.
//
// A package names its files with place-holders for folders that differ from
// machine to machine: "<c>" the installer's folder, "<w>" the Windows folder,
// "<s>" its system folder, "<p>" the program-files folder (each only as the
// first three characters) and "<u>" a name made from the date (anywhere,
// first occurrence). ResolveTargetPath turns such a text into the absolute,
// lower-cased EntryPath and creates the missing folders on the way, with the
// letter case the path has before lower-casing.
#pragma once

#include <string>

#include "platform/system.h"

struct TInstallRun;

// Reads WindowsFolder and ProgramFilesFolder for run.PlatformId (1: the
// Windows 95 family's key, as stored; 2: the NT family's key, lower-cased;
// others: nothing) and falls back to "c:\Windows" and "c:\Program files".
// A value of a non-text type raises ERegistryException ("Invalid data type
// for '%s'").
void LoadSystemFolders(TInstallRun& run);

// The unique name for a date: the days since 30 December 1899 times 100,000
// in upper-case hex, at least 8 digits. Computed in 64 bits: the value passes
// 2^31 in 2000 and needs a ninth digit from 3 August 2017 on.
std::string UniqueName(const TLocalDate& date);

// Resolves a raw target path: trims, replaces the place-holders (each prefix
// keeps at most 255 characters of what follows it), puts the installer's
// drive in front of a path without `:` (its share root `\\server\share` when
// the installer runs from a network path), creates the folder part, and
// returns the path lower-cased. The caller handles a path that is empty after
// trimming; this function is not called with one.
std::string ResolveTargetPath(TInstallRun& run, const std::string& raw);

// Creates `folder` and its missing parents, outermost first; existing folders
// are left alone and a bare drive ("c:") is never created. Reports nothing:
// a folder that cannot be made shows when the file in it is created.
void EnsureFolder(TSystem& sys, const std::string& folder);

// GetFileAttributesA succeeds and says directory.
bool FolderExists(TSystem& sys, const std::string& path);
// GetFileAttributesA succeeds and does not say directory.
bool FileExists(TSystem& sys, const std::string& path);

// Reads a text value for the registry readers of the run: "" when the key or
// value is missing or the value is empty; the text up to its first zero byte
// for REG_SZ and REG_EXPAND_SZ; any other type with data raises
// ERegistryException ("Invalid data type for '%s'").
std::string ReadRegText(TSystem& sys, TRootKey root, const std::string& key,
                        const std::string& name);
