#include "text/line_breaks.h"

#include <algorithm>
#include <cstring>

namespace quillorn::line_breaks {

std::string Fold(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const void* hit = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
        const char* stop = hit ? static_cast<const char*>(hit) : end;
        out.append(p, stop);
        if (stop == end)
            break;
        out.push_back('\n');
        p = stop + 1;
        if (p != end && *p == '\n')
            ++p;
    }
    return out;
}

std::size_t CrLfSize(std::string_view text) noexcept {
    return text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

char* AppendCrLf(std::string_view text, char* out) noexcept {
    const char* p = text.data();
    const char* const stop = p + text.size();
    while (p != stop) {
        const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(stop - p));
        const char* cut = hit ? static_cast<const char*>(hit) : stop;
        std::memcpy(out, p, static_cast<std::size_t>(cut - p));
        out += cut - p;
        if (cut == stop)
            break;
        *out++ = '\r';
        *out++ = '\n';
        p = cut + 1;
    }
    return out;
}

std::size_t CrLfSize(const TextBuffer& text, std::size_t start, std::size_t end) {
    return end - start + (text.LineOf(end) - text.LineOf(start));
}

char* CopyCrLf(const TextBuffer& text, std::size_t start, std::size_t end, char* out) {
    text.ForEachChunk(start, end - start,
                      [&out](std::string_view chunk) { out = AppendCrLf(chunk, out); });
    return out;
}

} // namespace quillorn::line_breaks
