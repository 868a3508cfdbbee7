#pragma once
// Lines gathered into one text the way a text box holds them.

#include <string>
#include <string_view>

namespace quillorn {

// Each line followed by '\n'; the line filter's output.
struct TextSink {
    std::string text;
    void Append(std::string_view line) {
        text.append(line);
        text.push_back('\n');
    }
};

} // namespace quillorn
