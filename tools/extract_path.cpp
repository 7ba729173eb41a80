/*
 * Turns an entry's target path into the folder and file names to write under an extraction folder,
 * or refuses it and sets `why`. It cuts the text at the first NUL and trims bytes up to 0x20 from
 * both ends. A leading place-holder or drive letter becomes the first part. The rest is split on
 * either slash, and ".." may only remove parts that came after that first one.
 */
#include "tools/extract_path.h"

std::optional<std::vector<std::string>> ExtractPath(const std::string& target, std::string& why) {
    std::string t = target.substr(0, target.find('\0'));
    size_t a = 0, b = t.size();
    while (a < b && static_cast<unsigned char>(t[a]) <= 0x20) ++a;
    while (b > a && static_cast<unsigned char>(t[b - 1]) <= 0x20) --b;
    t = t.substr(a, b - a);

    std::vector<std::string> parts;
    std::string rest = t;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    // For example "<P>\A\b" gives parts {"p"} and rest "\A\b"; "c:\x" gives {"drive-c"} and rest
    // "\x".
    if (t.size() >= 3 && t[0] == '<' && t[2] == '>' &&
        std::string("cwsp").find(lower(t[1])) != std::string::npos) {
        parts.push_back(std::string(1, lower(t[1])));
        rest = t.substr(3);
    } else if (t.size() >= 2 && t[1] == ':' &&
               ((t[0] >= 'a' && t[0] <= 'z') || (t[0] >= 'A' && t[0] <= 'Z'))) {
        parts.push_back(std::string("drive-") + lower(t[0]));
        rest = t.substr(2);
    }
    // Holds 0 or 1: the count of mapped leading parts that ".." must never remove.
    const size_t top = parts.size();

    size_t i = 0;
    // The test is <= so the text after the last separator is still read; an empty rest runs once
    // and yields an empty component.
    while (i <= rest.size()) {
        size_t j = rest.find_first_of("\\/", i);
        if (j == std::string::npos) j = rest.size();
        const std::string c = rest.substr(i, j - i);
        i = j + 1;
        if (c.empty() || c == ".") continue;
        if (c == "..") {
            // For "<p>\..\x", parts is {"p"} and top is 1, so the ".." is refused.
            if (parts.size() <= top) {
                why = "the path climbs above its top with '..'";
                return std::nullopt;
            }
            parts.pop_back();
            continue;
        }
        parts.push_back(c);
    }
    // For example "D:" or "<p>\.\" leaves only the mapped part.
    if (parts.size() <= top) {
        why = "the path names no file";
        return std::nullopt;
    }
    return parts;
}
