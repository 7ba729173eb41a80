// The hosted machine's registry, kept in memory and persisted as one REGEDIT4
// text file (registry.reg) that people can read and Windows or Wine regedit
// can import:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion]
//   "SystemRoot"="C:\\Windows"
//   "Count"=dword:0000001f
//   "Raw"=hex:01,02,03
//   "Path"=hex(2):43,3a,00
//
// The tree: each key has a name, subkeys and values; a value has a name, a
// type (REG_SZ, REG_DWORD, ...) and its data bytes (for the string types
// without the terminating zero). Key and value names compare ignoring ASCII
// case, as on Windows, and keep the case they were first written with. A key
// path is split at `\`; empty components are ignored, so a leading `\` means
// the root's top.
//
// The text: lines end in CR LF, as regedit writes them. Keys are written in
// name order (ignoring case) depth first, one [key] line for each key that has
// values or no subkeys (parents are implied); values in the order they were
// first written. A REG_SZ value that a quoted string can hold is written as
// "text" with `\` and `"` escaped; a 4-byte REG_DWORD as dword:; everything
// else as hex(type): bytes, the string types with their terminating zero.
// The reader takes what the writer writes, plus `;` comments, blank lines,
// LF-only line ends and hex lines continued with a trailing `\`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/exceptions.h"

// A registry.reg that cannot be read; the message names the line.
DECLARE_EXCEPTION_CLASS(ERegistryFileError, Exception);

struct TRegValue {
    std::string Name; // empty: the key's default value (@)
    uint32_t Type = 0;
    std::string Data;
};

struct TRegKey {
    std::string Name;
    std::vector<std::unique_ptr<TRegKey>> Subkeys;
    std::vector<TRegValue> Values;

    TRegKey* Subkey(const std::string& name) const;
    TRegValue* Value(const std::string& name);
};

class TRegistryFile {
public:
    // The key at `path` under the root named `root` ("HKEY_LOCAL_MACHINE"),
    // or nullptr when it does not exist.
    TRegKey* Find(const std::string& root, const std::string& path) const;
    // The key at `path`, created with its missing parents; `created` tells
    // whether anything was added.
    TRegKey& Create(const std::string& root, const std::string& path, bool& created);
    // Sets a value in an existing key (a new name keeps its case; an existing
    // one keeps its first case and position).
    static void SetValue(TRegKey& key, const std::string& name, uint32_t type, std::string data);

    // The REGEDIT4 text of the whole registry.
    std::string Text() const;
    // Reads REGEDIT4 text; raises ERegistryFileError naming the line of the
    // first thing it cannot take.
    static TRegistryFile Parse(const std::string& text);

private:
    std::vector<std::unique_ptr<TRegKey>> roots_;
};
