/*
 * Parses manifest text line by line into a TManifest, raising EManifestError with "name:line: " in
 * front. ParseManifest builds a Parser that is used once. Parse skips a UTF-8 byte order mark,
 * strips CR, trims blanks and skips comment lines, then hands each line to Section or KeyValue.
 * Section first checks the entry just ended through Close, then clears the per-section key list
 * and opens [setup] or a new [entry]. KeyValue checks each value and stores it in the title or the
 * last entry. LoadManifest reads a file and takes sources relative to its folder.
 */
#include "tools/manifest.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "setup/package_layout.h"
#include "squeezer/block_format.h"

namespace {
// Manifest keys of an entry's five shortcut fields, in package order.
constexpr const char* kShortcutKeys[pkg::kShortcutFields] = {"desktop", "startup", "programs",
                                                              "startmenu", "sendto"};

// Only ASCII letters change; bytes of 0x80 and above stay as they are.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Trims only spaces and tabs; a string of nothing but those gives an empty string.
std::string TrimBlanks(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    // For "  ab \t", a is 2 and the last non-blank is at 3, so substr(2, 2) is "ab".
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

class Parser {
public:
    Parser(std::string name, std::string base) : name_(std::move(name)), base_(std::move(base)) {}

    // Marked noreturn, so callers need no value or return after calling it.
    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw EManifestError(name_ + ":" + std::to_string(line) + ": " + what);
    }

    TManifest Parse(const std::string& text) {
        int lineNo = 0;
        size_t pos = 0;
        // rfind with a start of 0 only tests whether the text begins with the mark.
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) pos = 3; // a UTF-8 byte order mark
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            ++lineNo;
            // Drops the CR of CRLF line ends; the file is read in binary mode.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::string t = TrimBlanks(line);
            // A comment only counts when ; or # is the first non-blank character of the line.
            if (t.empty() || t[0] == ';' || t[0] == '#') continue;
            if (t[0] == '[') Section(t, lineNo);
            else KeyValue(t, lineNo);
        }
        // Checks the last entry, which no later section header closes.
        Close();
        // Moves the result out, which leaves the Parser empty; it is not reused.
        return std::move(m_);
    }

private:
    enum class In { Nothing, Setup, Entry };

    void Section(const std::string& t, int line) {
        // t is not empty here because it starts with '['. "[]" passes this check and then fails as
        // an unknown empty section.
        if (t.back() != ']') Fail(line, "a section line must end with ]");
        const std::string name = Lower(TrimBlanks(t.substr(1, t.size() - 2)));
        // Runs before the section changes, so a missing target or source is reported at the line
        // of that entry.
        Close();
        // Duplicate keys are only checked within one section.
        seen_.clear();
        if (name == "setup") {
            if (setupSeen_) Fail(line, "a second [setup] section");
            if (!m_.Entries.empty()) Fail(line, "[setup] must come before the first [entry]");
            setupSeen_ = true;
            in_ = In::Setup;
        } else if (name == "entry") {
            in_ = In::Entry;
            // Line is kept for Close's messages about this entry.
            m_.Entries.emplace_back();
            m_.Entries.back().Line = line;
        } else {
            Fail(line, "unknown section [" + name + "] (expected [setup] or [entry])");
        }
    }

    static std::string ValueOf(const std::string& raw) {
        const std::string v = TrimBlanks(raw);
        // For ` " a " ` the trim gives `" a "` and the result is ` a `. A lone `"` is kept as it
        // is.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
        return v;
    }

    void KeyValue(const std::string& t, int line) {
        // Splits at the first '=', so a value may itself contain '='.
        const size_t eq = t.find('=');
        if (eq == std::string::npos) Fail(line, "expected a [section] or key = value");
        const std::string key = Lower(TrimBlanks(t.substr(0, eq)));
        const std::string value = ValueOf(t.substr(eq + 1));
        if (in_ == In::Nothing) Fail(line, "'" + key + "' comes before any [setup] or [entry] section");
        // A value must not contain the package field terminator.
        if (value.find(static_cast<char>(pkg::kFieldEnd)) != std::string::npos)
            Fail(line, "a value may not contain '|' (it ends a field of the package)");
        // The duplicate check comes before the key is validated, so an unknown key given twice is
        // reported as a repeat.
        for (const std::string& s : seen_)
            if (s == key) Fail(line, "'" + key + "' is given twice in this section");
        seen_.push_back(key);

        if (in_ == In::Setup) {
            if (key != "title") Fail(line, "unknown key '" + key + "' in [setup] (expected title)");
            m_.Title = value;
            return;
        }
        TManifestEntry& e = m_.Entries.back();
        if (key == "source") {
            if (value.empty()) Fail(line, "the source is empty");
            // Joined with std::filesystem's operator/, so an absolute source replaces base_.
            e.Source = (std::filesystem::path(base_) / value).string();
            CheckReadable(e.Source, line);
        } else if (key == "target") {
            // The test uses the installer's trim, so a target of only blanks or control bytes is
            // refused. The value itself is stored untrimmed.
            if (TrimControls(value).empty()) Fail(line, "the target is empty");
            e.Target = value;
        } else if (key == "run") {
            // The value is already trimmed, so only a quoted value can carry blanks, and then it
            // fails here.
            if (value.size() != 1 || value[0] < '0' || value[0] > '9')
                Fail(line, "the run code must be one digit 0-9, not '" + value + "'");
            e.RunCode = value[0] - '0';
        } else if (key == "replace") {
            e.Replace = value;
        } else if (key == "method") {
            e.Method = MethodOf(value, line);
        } else {
            // The index matches the package order of kShortcutKeys.
            for (int i = 0; i < pkg::kShortcutFields; ++i)
                if (key == kShortcutKeys[i]) {
                    e.Shortcuts[i] = value;
                    return;
                }
            Fail(line, "unknown key '" + key +
                           "' (expected source, target, run, desktop, startup, programs, "
                           "startmenu, sendto, replace or method)");
        }
    }

    // The installer drops bytes up to 0x20 from both ends of a target.
    static std::string TrimControls(const std::string& s) {
        size_t a = 0, b = s.size();
        while (a < b && static_cast<unsigned char>(s[a]) <= 0x20) ++a;
        while (b > a && static_cast<unsigned char>(s[b - 1]) <= 0x20) --b;
        return s.substr(a, b - a);
    }

    // The match is exact and case-sensitive, and gives the index into kMethodIDs. The kCustom slot
    // is never accepted.
    uint8_t MethodOf(const std::string& id, int line) const {
        for (size_t i = 0; i < block::kMethodIDs.size(); ++i)
            if (i != block::kCustom && id == block::kMethodIDs[i]) return static_cast<uint8_t>(i);
        Fail(line, "unknown method '" + id + "' (NON, RLE, LZH or LH5)");
    }

    void CheckReadable(const std::string& path, int line) const {
        struct stat st;
        FILE* f = std::fopen(path.c_str(), "rb");
        // Short-circuits, so fstat runs only on an open file. Only regular files pass.
        const bool ok = f && ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode);
        // The file is closed before Fail throws.
        if (f) std::fclose(f);
        if (!ok) Fail(line, "cannot read the source file " + path);
        // st is filled whenever ok is true, and Fail has already thrown otherwise.
        if (st.st_size > INT32_MAX) Fail(line, "the source file " + path + " is larger than 2 GiB - 1");
    }

    // Checks the entry just finished.
    void Close() {
        // [setup] sections need no check.
        if (in_ != In::Entry) return;
        const TManifestEntry& e = m_.Entries.back();
        if (e.Target.empty()) Fail(e.Line, "this entry has no target");
        if (e.Source.empty()) Fail(e.Line, "this entry has no source");
    }

    // name_ is used only in messages; base_ is the folder that sources are relative to.
    std::string name_, base_;
    TManifest m_;
    In in_ = In::Nothing;
    bool setupSeen_ = false;
    std::vector<std::string> seen_;
};
} // namespace

TManifest ParseManifest(const std::string& text, const std::string& name,
                        const std::string& baseFolder) {
    return Parser(name, baseFolder).Parse(text);
}

TManifest LoadManifest(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw EManifestError(path + ": cannot read the manifest");
    std::string text;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    const std::filesystem::path p(path);
    // A bare "demo.ini" has no parent path, so "." is used.
    return ParseManifest(text, path, p.has_parent_path() ? p.parent_path().string() : ".");
}
