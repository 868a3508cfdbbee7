#pragma once
// A text seen as lines, the way the text boxes present it to the commands: the plain form the
// tests and benchmarks hold the text model against.

#include "core/text_sink.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace quillorn {

// Lines of a UTF-8 text whose line breaks are single '\n' bytes. A break at the very end starts
// no further line, and empty text has no line. Asking for a line past the end gives an empty
// line, so a one-line text still has a (blank) second header line.
class TextLines {
public:
    TextLines() = default;
    explicit TextLines(std::string_view text) { Assign(text); }

    void Assign(std::string_view text) {
        lines_.clear();
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p != end) {
            const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            const char* stop = hit ? static_cast<const char*>(hit) : end;
            lines_.emplace_back(p, static_cast<std::size_t>(stop - p));
            p = hit ? stop + 1 : end;
        }
    }

    std::size_t Count() const noexcept { return lines_.size(); }
    std::string_view Line(std::size_t j) const noexcept {
        return j < lines_.size() ? lines_[j] : std::string_view{};
    }

private:
    std::vector<std::string_view> lines_;
};

} // namespace quillorn
