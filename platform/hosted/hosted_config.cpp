/*
 * Turns the SETUP_* environment variables into a THostedConfig, with one parser per variable, each
 * raising an Exception that names the variable when a value cannot be taken. FromEnvironment calls
 * a parser only for a variable that is set, so an unset one keeps the struct's default.
 * SETUP_MACHINE alone is required. The helpers trim, split comma lists and check digits for the
 * parsers.
 */
#include "platform/hosted/hosted_config.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/hosted/machine_paths.h"

namespace {
// Only spaces and tabs are stripped, at both ends; an empty or all-blank string gives empty
// because find_first_not_of returns npos. Example: " a b\t" gives "a b".
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    size_t i = 0;
    // Running while i <= size makes a trailing comma or empty text yield a final empty part, so
    // "yes," gives "yes" and "". Empty parts are kept so that the parsers reject them.
    while (i <= text.size()) {
        size_t j = text.find(',', i);
        if (j == std::string::npos) j = text.size();
        parts.push_back(Trim(text.substr(i, j - i)));
        i = j + 1;
    }
    return parts;
}

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
} // namespace

std::vector<bool> ParseAnswers(const std::string& text) {
    std::vector<bool> answers;
    // Blank text is an empty script, not an error; without this check the single empty part would
    // fail as neither yes nor no.
    if (Trim(text).empty()) return answers;
    for (const std::string& a : SplitCommas(text)) {
        // Matching is case-insensitive, so "YES" and "No" are accepted.
        const std::string l = hosted::LowerAscii(a);
        if (l == "yes") answers.push_back(true);
        else if (l == "no") answers.push_back(false);
        else throw Exception("SETUP_ANSWERS: '" + a + "' is neither yes nor no");
    }
    return answers;
}

std::map<char, uint32_t> ParseDriveTypes(const std::string& text) {
    static const std::pair<const char*, uint32_t> kNames[] = {
        {"removable", win::DRIVE_REMOVABLE}, {"fixed", win::DRIVE_FIXED},
        {"remote", win::DRIVE_REMOTE},       {"cdrom", win::DRIVE_CDROM},
        {"ramdisk", win::DRIVE_RAMDISK}};
    std::map<char, uint32_t> types;
    if (Trim(text).empty()) return types;
    for (const std::string& item : SplitCommas(text)) {
        const size_t eq = item.find('=');
        const std::string letter = hosted::LowerAscii(Trim(item.substr(0, eq)));
        // The letter must be exactly one ASCII letter after lower-casing, so "C=cdrom" is stored
        // under 'c'; "cd=fixed" and an item without '=' are rejected.
        if (eq == std::string::npos || letter.size() != 1 || letter[0] < 'a' || letter[0] > 'z')
            throw Exception("SETUP_DRIVE_TYPES: '" + item + "' is not letter=type");
        const std::string name = hosted::LowerAscii(Trim(item.substr(eq + 1)));
        bool known = false;
        // A letter given twice keeps its last type: "d=fixed,d=cdrom" leaves d as cdrom.
        for (const auto& [n, t] : kNames)
            if (name == n) {
                types[letter[0]] = t;
                known = true;
            }
        if (!known)
            throw Exception("SETUP_DRIVE_TYPES: unknown drive type '" + name +
                            "' (removable, fixed, remote, cdrom or ramdisk)");
    }
    return types;
}

uint32_t ParsePlatform(const std::string& text) {
    const std::string t = Trim(text);
    // Only exactly "1" or "2" after trimming is taken, so "01" fails; the digit's value is
    // returned, "2" giving 2.
    if (t != "1" && t != "2") throw Exception("SETUP_PLATFORM: '" + text + "' is not 1 or 2");
    return static_cast<uint32_t>(t[0] - '0');
}

TLocalDate ParseDate(const std::string& text) {
    const std::string t = Trim(text);
    TLocalDate d;
    // The shape is checked before atoi, so atoi only ever sees digits.
    if (t.size() == 10 && t[4] == '-' && t[7] == '-' && AllDigits(t.substr(0, 4)) &&
        AllDigits(t.substr(5, 2)) && AllDigits(t.substr(8, 2))) {
        d.Year = std::atoi(t.substr(0, 4).c_str());
        d.Month = std::atoi(t.substr(5, 2).c_str());
        d.Day = std::atoi(t.substr(8, 2).c_str());
        // February allows 29 here and the leap test below refuses it in other years: "2000-02-29"
        // passes (divisible by 400), "1900-02-29" and "2023-02-29" fail. Years before 1601 fail.
        static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (d.Year % 4 == 0 && d.Year % 100 != 0) || d.Year % 400 == 0;
        if (d.Year >= 1601 && d.Month >= 1 && d.Month <= 12 && d.Day >= 1 &&
            d.Day <= kDays[d.Month - 1] && !(d.Month == 2 && d.Day == 29 && !leap))
            return d;
    }
    // Every failure, of shape or of range, ends here with the same message.
    throw Exception("SETUP_DATE: '" + text + "' is not a date YYYY-MM-DD");
}

THostedConfig THostedConfig::FromEnvironment(const std::string& executable) {
    THostedConfig c;
    c.Executable = executable;
    const char* machine = std::getenv("SETUP_MACHINE");
    // An empty value counts as unset.
    if (!machine || !*machine)
        throw Exception("SETUP_MACHINE is not set: name the folder that holds the machine");
    c.Machine = machine;
    if (const char* a = std::getenv("SETUP_ANSWERS")) c.Answers = ParseAnswers(a);
    else c.AskTerminal = ::isatty(0) == 1;
    if (const char* t = std::getenv("SETUP_DRIVE_TYPES")) c.DriveTypes = ParseDriveTypes(t);
    if (const char* p = std::getenv("SETUP_PLATFORM")) c.Platform = ParsePlatform(p);
    if (const char* d = std::getenv("SETUP_DATE")) c.Date = ParseDate(d);
    return c;
}
