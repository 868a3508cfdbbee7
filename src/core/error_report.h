#pragma once
// Text of the standard box that reports an error escaping a command.

#include <string>
#include <string_view>

namespace quillorn {

// The message, a full stop unless it already ends in one, a blank line and the two choices.
inline std::string ComposeErrorReport(std::string_view message) {
    std::string text;
    text.reserve(message.size() + 96);
    text.append(message);
    if (text.empty() || text.back() != '.')
        text.push_back('.');
    text.append("\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                "Press Abort to kill the program.");
    return text;
}

} // namespace quillorn
