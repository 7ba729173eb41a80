/*
 * Keeps a registry tree in memory and converts it to and from REGEDIT4 text. Lookups and creation
 * walk the owned key tree from its roots with SplitKeyPath and FindIn, matching names ignoring
 * ASCII case. Text sorts copies of key pointers, so the stored order of keys is untouched, while
 * values come out in stored order. Parse reads line by line, joins continued hex lines, and passes
 * each [key] through Create and each value through ParseValue and SetValue, so repeated keys or
 * values merge into one. Every read error goes through Fail, which throws with the line number.
 */
#include "platform/hosted/registry_file.h"

#include <algorithm>
#include <cstdio>

#include "platform/hosted/machine_paths.h"
#include "platform/system.h"

namespace {
constexpr const char* kHeader = "REGEDIT4";
constexpr const char* kEol = "\r\n";

// Splits at each backslash and drops empty components, so `\A\\B\` gives A and B, and an empty
// path gives nothing. The loop runs while i <= size so that the last component is taken; i = j + 1
// then passes the end and stops it.
std::vector<std::string> SplitKeyPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('\\', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// Linear search: the first key whose name matches ignoring ASCII case wins, and nullptr comes back
// when none does.
TRegKey* FindIn(const std::vector<std::unique_ptr<TRegKey>>& keys, const std::string& name) {
    for (const auto& k : keys)
        if (hosted::SameTextAscii(k->Name, name)) return k.get();
    return nullptr;
}

// Escapes only backslash and double quote. ValueText keeps CR, LF and NUL away from this form
// because the reader has no escape for them.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Writes lowercase two-digit bytes separated by commas, with no trailing comma. buf holds ",xx"
// plus its NUL, and empty data gives an empty string.
std::string HexBytes(const std::string& data) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", static_cast<unsigned char>(data[i]));
        out += buf;
    }
    return out;
}

bool IsStringType(uint32_t type) {
    return type == win::REG_SZ || type == win::REG_EXPAND_SZ;
}

// Picks the most readable form that the reader takes back exactly. A REG_SZ containing CR, LF or
// NUL, and a REG_DWORD that is not 4 bytes long, both fall through to hex(type). String types get
// their terminating zero appended, which ParseValue removes again.
std::string ValueText(const TRegValue& v) {
    std::string line = v.Name.empty() ? "@" : Quote(v.Name);
    line += '=';
    if (v.Type == win::REG_SZ && v.Data.find_first_of(std::string("\r\n\0", 3)) == std::string::npos)
        return line + Quote(v.Data);
    if (v.Type == win::REG_DWORD && v.Data.size() == 4) {
        uint32_t d = 0;
        // The data is little-endian: bytes 1f 00 00 00 give d = 0x1f, written as dword:0000001f.
        for (int i = 3; i >= 0; --i) d = d << 8 | static_cast<unsigned char>(v.Data[i]);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", d);
        return line + buf;
    }
    const std::string bytes = IsStringType(v.Type) ? v.Data + '\0' : v.Data;
    if (v.Type == win::REG_BINARY) return line + "hex:" + HexBytes(bytes);
    char prefix[24];
    // REG_EXPAND_SZ "C:" becomes hex(2):43,3a,00, while REG_BINARY takes the shorter hex: form
    // above.
    std::snprintf(prefix, sizeof prefix, "hex(%x):", v.Type);
    return line + prefix + HexBytes(bytes);
}

bool LessIgnoringCase(const TRegKey* a, const TRegKey* b) {
    return hosted::LowerAscii(a->Name) < hosted::LowerAscii(b->Name);
}

// A key gets its own [path] section only when it has values or has no subkeys. An empty leaf
// therefore still appears and is recreated on reading, while a key with only subkeys is implied by
// their paths. Subkeys are visited depth first, sorted ignoring case.
void WriteKey(const TRegKey& key, const std::string& path, std::string& out) {
    if (!key.Values.empty() || key.Subkeys.empty()) {
        out += "[" + path + "]" + kEol;
        for (const TRegValue& v : key.Values) out += ValueText(v) + kEol;
        out += kEol;
    }
    std::vector<const TRegKey*> subs;
    for (const auto& s : key.Subkeys) subs.push_back(s.get());
    std::sort(subs.begin(), subs.end(), LessIgnoringCase);
    for (const TRegKey* s : subs) WriteKey(*s, path + "\\" + s->Name, out);
}

// --- reading ---

[[noreturn]] void Fail(int line, const std::string& what) {
    // For a continued hex value, the line given is the first line of that value.
    throw ERegistryFileError("registry.reg line " + std::to_string(line) + ": " + what);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted string at s[pos] (which is `"`); returns its text and moves `pos`
// behind the closing quote.
std::string ReadQuoted(const std::string& s, size_t& pos, int line) {
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        if (s[pos] == '"') {
            ++pos;
            return out;
        }
        if (s[pos] == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"')) ++pos;
        out += s[pos];
    }
    Fail(line, "a quoted string has no closing quote");
}

// Takes comma-separated pairs of hex digits with spaces or tabs around them, so "01, 0a" gives
// bytes 01 0a. A trailing comma is accepted, and an empty string gives no bytes.
std::string ReadHexBytes(const std::string& s, int line) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i >= s.size()) break;
        const int hi = HexDigit(s[i]);
        const int lo = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
        if (hi < 0 || lo < 0) Fail(line, "a hex byte is not two hex digits");
        out += static_cast<char>(hi << 4 | lo);
        i += 2;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i < s.size()) {
            if (s[i] != ',') Fail(line, "hex bytes must be separated by commas");
            ++i;
        }
    }
    return out;
}

// The caller guarantees that s is non-empty and starts with @ or a quote, so s[0] is always
// readable.
TRegValue ParseValue(const std::string& s, int line) {
    TRegValue v;
    size_t pos = 0;
    if (s[0] == '@') {
        pos = 1;
    } else {
        v.Name = ReadQuoted(s, pos, line);
    }
    if (pos >= s.size() || s[pos] != '=') Fail(line, "expected = behind the value name");
    const std::string data = s.substr(pos + 1);
    if (!data.empty() && data[0] == '"') {
        size_t p = 0;
        v.Type = win::REG_SZ;
        v.Data = ReadQuoted(data, p, line);
        if (data.find_first_not_of(" \t", p) != std::string::npos)
            Fail(line, "text follows the closing quote");
        return v;
    }
    if (data.rfind("dword:", 0) == 0) {
        const std::string digits = data.substr(6);
        // Allowing 1 to 8 digits keeps the value within 32 bits; "dword:1f" is stored as bytes 1f
        // 00 00 00.
        if (digits.empty() || digits.size() > 8) Fail(line, "a dword needs 1 to 8 hex digits");
        uint32_t d = 0;
        for (char c : digits) {
            if (HexDigit(c) < 0) Fail(line, "a dword needs 1 to 8 hex digits");
            d = d << 4 | static_cast<uint32_t>(HexDigit(c));
        }
        v.Type = win::REG_DWORD;
        for (int i = 0; i < 4; ++i) v.Data += static_cast<char>(d >> (8 * i));
        return v;
    }
    if (data.rfind("hex:", 0) == 0) {
        v.Type = win::REG_BINARY;
        v.Data = ReadHexBytes(data.substr(4), line);
        return v;
    }
    if (data.rfind("hex(", 0) == 0) {
        const size_t close = data.find("):");
        // close == 4 means empty parentheses, and close > 12 means more than eight digits, the
        // most a 32-bit type holds. "hex(2):43,3a,00" gives type 2.
        if (close == std::string::npos || close == 4 || close > 12) Fail(line, "bad hex(type): prefix");
        uint32_t type = 0;
        for (size_t i = 4; i < close; ++i) {
            if (HexDigit(data[i]) < 0) Fail(line, "bad hex(type): prefix");
            type = type << 4 | static_cast<uint32_t>(HexDigit(data[i]));
        }
        v.Type = type;
        v.Data = ReadHexBytes(data.substr(close + 2), line);
        // Only one trailing zero is removed, and only for REG_SZ and REG_EXPAND_SZ, undoing what
        // ValueText adds. Other types keep all their bytes.
        if (IsStringType(type) && !v.Data.empty() && v.Data.back() == '\0') v.Data.pop_back();
        return v;
    }
    if (data == "-") Fail(line, "value deletions are not part of a stored registry");
    Fail(line, "unknown value data (expected \"text\", dword:, hex: or hex(type):)");
}

// Stripping CR makes CR LF and LF-only files read the same.
std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}
} // namespace

TRegKey* TRegKey::Subkey(const std::string& name) const { return FindIn(Subkeys, name); }

TRegValue* TRegKey::Value(const std::string& name) {
    for (TRegValue& v : Values)
        if (hosted::SameTextAscii(v.Name, name)) return &v;
    return nullptr;
}

// A missing root or any missing component gives nullptr; an empty path gives the root key itself.
TRegKey* TRegistryFile::Find(const std::string& root, const std::string& path) const {
    TRegKey* key = FindIn(roots_, root);
    for (const std::string& part : SplitKeyPath(path)) {
        if (!key) break;
        key = key->Subkey(part);
    }
    return key;
}

// The root is created too when absent. `created` becomes true if any key along the way was added,
// and an existing key keeps the case it was first written with.
TRegKey& TRegistryFile::Create(const std::string& root, const std::string& path, bool& created) {
    created = false;
    auto step = [&created](std::vector<std::unique_ptr<TRegKey>>& keys,
                           const std::string& name) -> TRegKey& {
        if (TRegKey* k = FindIn(keys, name)) return *k;
        keys.push_back(std::make_unique<TRegKey>());
        keys.back()->Name = name;
        created = true;
        return *keys.back();
    };
    TRegKey* key = &step(roots_, root);
    for (const std::string& part : SplitKeyPath(path)) key = &step(key->Subkeys, part);
    return *key;
}

// Replacing a value keeps its first name case and its position, so rewriting a value does not
// reorder the text.
void TRegistryFile::SetValue(TRegKey& key, const std::string& name, uint32_t type, std::string data) {
    if (TRegValue* v = key.Value(name)) {
        v->Type = type;
        v->Data = std::move(data);
        return;
    }
    key.Values.push_back(TRegValue{name, type, std::move(data)});
}

std::string TRegistryFile::Text() const {
    std::string out = std::string(kHeader) + kEol + kEol;
    std::vector<const TRegKey*> roots;
    for (const auto& r : roots_) roots.push_back(r.get());
    std::sort(roots.begin(), roots.end(), LessIgnoringCase);
    // A root with neither values nor subkeys is left out of the text, so it is not recreated when
    // the text is parsed.
    for (const TRegKey* r : roots)
        if (!r->Values.empty() || !r->Subkeys.empty()) WriteKey(*r, r->Name, out);
    return out;
}

TRegistryFile TRegistryFile::Parse(const std::string& text) {
    TRegistryFile reg;
    TRegKey* current = nullptr;
    bool headerSeen = false;
    int lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = TrimRight(text.substr(pos, end - pos));
        pos = end + 1;
        // startLine stays the first physical line of a value for error messages, while lineNo also
        // counts the lines joined to it.
        const int startLine = ++lineNo;
        // A hex value continues on the next line after a trailing `\`.
        while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos &&
               pos < text.size()) {
            line.pop_back();
            end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string next = TrimRight(text.substr(pos, end - pos));
            pos = end + 1;
            ++lineNo;
            // Leading blanks of the continuation line are dropped. For an all-blank line
            // find_first_not_of gives npos, which min turns into an empty substring.
            line += next.substr(std::min(next.size(), next.find_first_not_of(" \t")));
        }
        const size_t first = line.find_first_not_of(" \t");
        // Blank lines and ; comments are skipped even before the header.
        if (first == std::string::npos || line[first] == ';') continue;
        line = line.substr(first);
        if (!headerSeen) {
            // The first line that is neither blank nor a comment must be exactly REGEDIT4.
            if (line != kHeader) Fail(startLine, "the file does not begin with REGEDIT4");
            headerSeen = true;
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']') Fail(startLine, "a key line must end with ]");
            const std::string path = line.substr(1, line.size() - 2);
            if (path.empty() || path[0] == '-') Fail(startLine, "key deletions are not part of a stored registry");
            // Everything before the first backslash names the root, so "[HKEY_LOCAL_MACHINE]"
            // selects the root itself with an empty path. A repeated [key] section reaches the
            // same key, and its values merge into it.
            const size_t slash = path.find('\\');
            bool created;
            current = &reg.Create(path.substr(0, slash),
                                  slash == std::string::npos ? "" : path.substr(slash + 1), created);
            continue;
        }
        if (line[0] != '"' && line[0] != '@') Fail(startLine, "expected a [key] or a value line");
        if (!current) Fail(startLine, "a value comes before any [key] line");
        TRegValue v = ParseValue(line, startLine);
        // A value named twice overwrites the earlier data but keeps its first position.
        SetValue(*current, v.Name, v.Type, std::move(v.Data));
    }
    // Empty text, or text holding only comments and blank lines, fails here.
    if (!headerSeen) Fail(1, "the file does not begin with REGEDIT4");
    return reg;
}
