// What the hosted machine is told by its environment.
//
//   SETUP_MACHINE      the machine folder (required; created when missing)
//   SETUP_ANSWERS      answers to the questions, in order: comma-separated
//                      yes/no; a question with no answer left gets No
//   SETUP_DRIVE_TYPES  e.g. "a=removable,d=cdrom"; names: removable, fixed,
//                      remote, cdrom, ramdisk; other drives are fixed
//   SETUP_PLATFORM     platform id: 1 (Windows 95 family) or 2 (NT family,
//                      the default)
//   SETUP_DATE         the local date, YYYY-MM-DD (default: today)
//
// Without SETUP_ANSWERS the questions are asked on the terminal when standard
// input is one, else answered No: a run never waits on a terminal it was not
// given.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"

struct THostedConfig {
    std::string Machine;    // the machine folder, as given
    std::string Executable; // host path of the running installer
    std::optional<std::vector<bool>> Answers; // set: scripted (true = Yes)
    bool AskTerminal = false;                 // no script: ask on the terminal
    std::map<char, uint32_t> DriveTypes;      // lower-case letter -> DRIVE_*
    uint32_t Platform = win::VER_PLATFORM_WIN32_NT;
    std::optional<TLocalDate> Date;

    // Reads the SETUP_* variables; `executable` is the installer's host path.
    // Raises Exception with a message naming the variable for a value it
    // cannot take.
    static THostedConfig FromEnvironment(const std::string& executable);
};

// The parsers, each raising Exception ("SETUP_...: ...") for a bad value.
std::vector<bool> ParseAnswers(const std::string& text);
std::map<char, uint32_t> ParseDriveTypes(const std::string& text);
uint32_t ParsePlatform(const std::string& text);
TLocalDate ParseDate(const std::string& text);
