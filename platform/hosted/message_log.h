// The hosted machine's message boxes: who answers them and how they are
// recorded.
//
// Every box is appended to <machine>/messagebox.log as one JSON object per
// line, keys in this order:
//
//   {"caption":"Setup","flags":262180,"answer":6,"text":"You are about..."}
//
// `flags` and `answer` are numbers (answer as MessageBoxA returns it: 1 OK,
// 6 Yes, 7 No). Texts are bytes of the Windows ANSI code page (Windows-1252);
// the log is plain ASCII: `"` and `\` are escaped, CR, LF and tab as \r \n \t,
// other controls and every byte from 0x80 as \uXXXX of the character that
// byte is in Windows-1252 (so 0x80 is \u20ac, 0xE9 is \u00e9).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The JSON string literal (with its quotes) of ANSI text.
std::string JsonString(const std::string& ansi);
// One log line without its line end.
std::string MessageBoxLogLine(const std::string& caption, uint32_t flags, int answer,
                              const std::string& text);

// Answers the questions: from a script, on the terminal, or No.
class TAnswerSource {
public:
    // `script` set: answers in order, No when used up. Otherwise `terminal`
    // says whether to ask on standard input/error.
    TAnswerSource(std::optional<std::vector<bool>> script, bool terminal)
        : script_(std::move(script)), terminal_(terminal) {}

    // Shows the box where a person can see it (the terminal only) and returns
    // the button: IDOK for an OK box, IDYES/IDNO for a question.
    int Answer(const std::string& caption, uint32_t flags, const std::string& text);

private:
    std::optional<std::vector<bool>> script_;
    size_t next_ = 0;
    bool terminal_;
};
