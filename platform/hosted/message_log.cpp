#include "platform/hosted/message_log.h"

#include <cstdio>
#include <cstring>

#include "platform/system.h"

namespace {
// Windows-1252 bytes 0x80-0x9F as Unicode code points; 0xA0-0xFF equal their
// Latin-1 code points. The five bytes the code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, as
// MultiByteToWideChar maps them. Taken from the code page's published table.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178}; // 98-9F

bool IsQuestion(uint32_t flags) {
    const uint32_t buttons = flags & 0xF;
    return buttons == win::MB_YESNO || buttons == 3 /* MB_YESNOCANCEL */;
}

// The text as a terminal shows it: CR (the box's line break) as a new line.
void ShowOnTerminal(const std::string& caption, const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            shown += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            shown += text[i];
        }
    }
    std::fprintf(stderr, "\n== %s ==\n%s\n", caption.c_str(), shown.c_str());
}
} // namespace

std::string JsonString(const std::string& ansi) {
    std::string out = "\"";
    char buf[8];
    for (unsigned char c : ansi) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                const unsigned code = (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : c;
                std::snprintf(buf, sizeof buf, "\\u%04x", code);
                out += buf;
            }
        }
    }
    return out + "\"";
}

std::string MessageBoxLogLine(const std::string& caption, uint32_t flags, int answer,
                              const std::string& text) {
    return "{\"caption\":" + JsonString(caption) + ",\"flags\":" + std::to_string(flags) +
           ",\"answer\":" + std::to_string(answer) + ",\"text\":" + JsonString(text) + "}";
}

int TAnswerSource::Answer(const std::string& caption, uint32_t flags, const std::string& text) {
    const bool question = IsQuestion(flags);
    if (script_) {
        if (!question) return win::IDOK;
        const bool yes = next_ < script_->size() && (*script_)[next_];
        ++next_;
        return yes ? win::IDYES : win::IDNO;
    }
    if (!terminal_) return question ? win::IDNO : win::IDOK;
    ShowOnTerminal(caption, text);
    if (!question) return win::IDOK;
    std::fprintf(stderr, "[yes/No] ");
    std::fflush(stderr);
    char line[64];
    if (!std::fgets(line, sizeof line, stdin)) return win::IDNO;
    // The rest of a long line belongs to this answer, not to the next one.
    if (!std::strchr(line, '\n'))
        for (int ch = std::getchar(); ch != EOF && ch != '\n'; ch = std::getchar()) {
        }
    const char c = line[0];
    return (c == 'y' || c == 'Y') ? win::IDYES : win::IDNO;
}
