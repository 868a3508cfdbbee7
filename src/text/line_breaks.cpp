/*
 * Finds break bytes with memchr and copies the runs between them whole. AppendCrLf and CopyCrLf
 * check no bounds, so `out` needs the room the matching CrLfSize gives. Writing looks only for
 * '\n', so a CR left in the text would go out as it is, beside the added one.
 */
#include "text/line_breaks.h"

#include <algorithm>
#include <cstring>

namespace quillorn::line_breaks {

std::string Fold(std::string_view text) {
    std::string out;
    // Folding never lengthens the text, so one reservation is enough.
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
        // An LF right after a CR belongs to the same break: "\r\n\r" gives two breaks, not three.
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

std::size_t CrLfReader::Read(char* out, std::size_t capacity) noexcept {
    std::size_t n = 0;
    // The owed LF goes out first, even when rest_ is already empty. With capacity 2, "a\nb" reads
    // as "a\r", then "\nb".
    if (lfOwed_ && capacity > 0) {
        out[n++] = '\n';
        lfOwed_ = false;
    }
    while (n < capacity && !rest_.empty()) {
        const std::size_t span = std::min(capacity - n, rest_.size());
        const void* hit = std::memchr(rest_.data(), '\n', span);
        const std::size_t run =
            hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - rest_.data()) : span;
        std::memcpy(out + n, rest_.data(), run);
        n += run;
        rest_.remove_prefix(run);
        if (hit == nullptr)
            continue;
        // The break lay within the span, so there is room for its CR at least.
        rest_.remove_prefix(1);
        out[n++] = '\r';
        if (n < capacity)
            out[n++] = '\n';
        else
            lfOwed_ = true;
    }
    return n;
}

std::size_t CrLfSize(const TextBuffer& text, std::size_t start, std::size_t end) {
    // LineOf counts the '\n' bytes before a position, so the difference is the breaks in [start,
    // end), one extra byte each.
    return end - start + (text.LineOf(end) - text.LineOf(start));
}

char* CopyCrLf(const TextBuffer& text, std::size_t start, std::size_t end, char* out) {
    // Chunks may end anywhere, since each '\n' expands alone.
    text.ForEachChunk(start, end - start,
                      [&out](std::string_view chunk) { out = AppendCrLf(chunk, out); });
    return out;
}

} // namespace quillorn::line_breaks
