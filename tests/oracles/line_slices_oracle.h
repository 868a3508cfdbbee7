#pragma once
// The slicing of long lines worked out plainly over a std::string, and a check that holds
// SliceAt and its neighbours against it over every line of a text. Shared by the unit tests and
// the fuzz target.

#include "text/line_slices.h"
#include "text/text_buffer.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillorn::oracle {

// Where the slices of line [lineStart, lineEnd) of `text` start, plainly: every SliceBytes
// bytes, moved to just after the last blank in the SliceSearch bytes before, or else back to
// the start of the character there.
inline std::vector<std::size_t> SliceStarts(const std::string& text, std::size_t lineStart,
                                            std::size_t lineEnd) {
    std::vector<std::size_t> starts{lineStart};
    for (std::size_t p = lineStart + SliceBytes; p < lineEnd && lineEnd - lineStart > SliceBytes;
         p += SliceBytes) {
        const std::size_t from = p - std::min(SliceSearch, p - lineStart);
        const std::size_t blank = text.substr(from, p - from).find_last_of(" \t");
        std::size_t cut = p;
        if (blank != std::string::npos) {
            cut = from + blank + 1;
        } else {
            while (cut > lineStart && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u)
                --cut;
        }
        starts.push_back(cut);
    }
    return starts;
}

// A text of long lines read from a fuzzer's bytes: pairs of (what, how many times), so that a
// few bytes make lines of many kilobytes. Assigned in one piece and inserted in another, so that
// slices straddle stored pieces.
inline std::string CheckSlices(std::string_view data) {
    static constexpr std::string_view Alphabet[] = {
        "a", "a", "bc", " ", "\t", "\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    constexpr std::size_t MaxSize = 96 * 1024;
    std::string text;
    std::size_t at = 0;
    const auto next = [&]() -> unsigned {
        return at < data.size() ? static_cast<unsigned char>(data[at++]) : 0u;
    };
    const std::size_t split = next() * 97u;
    while (at < data.size() && text.size() < MaxSize) {
        const std::string_view what = Alphabet[next() % std::size(Alphabet)];
        const unsigned times = what == "\n" ? 1u : 1u + next() * 13u;
        for (unsigned i = 0; i < times; ++i)
            text += what;
    }
    TextBuffer buffer;
    const std::size_t head = std::min(split, text.size());
    buffer.Assign(text.substr(0, head));
    buffer.Insert(head, std::string_view(text).substr(head));

    const auto fail = [](std::size_t pos, const std::string& what) {
        return "at " + std::to_string(pos) + ": " + what;
    };
    for (std::size_t line = 0; line <= buffer.BreakCount(); ++line) {
        const std::size_t lineStart = buffer.LineStart(line);
        const std::size_t lineEnd = buffer.LineEnd(line);
        std::vector<std::size_t> starts = SliceStarts(text, lineStart, lineEnd);
        starts.push_back(lineEnd);
        std::size_t previous = lineStart == 0 ? NoSlice : SliceAt(buffer, lineStart - 1).start;
        for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
            const LineSlice expected{starts[k], starts[k + 1]};
            if (expected.start < lineEnd &&
                (static_cast<unsigned char>(text[expected.start]) & 0xC0u) == 0x80u)
                return fail(expected.start, "a slice starts inside a character");
            if (expected.end <= expected.start && lineEnd > lineStart)
                return fail(expected.start, "an empty slice in a line");
            // Any byte of the slice finds it; the line's end belongs to its last slice.
            const std::size_t last = k + 2 == starts.size() ? expected.end : expected.end - 1;
            for (const std::size_t p : {expected.start, (expected.start + last) / 2, last}) {
                const LineSlice found = SliceAt(buffer, p);
                if (found != expected)
                    return fail(p, "slice " + std::to_string(found.start) + ".." +
                                       std::to_string(found.end) + " expected " +
                                       std::to_string(expected.start) + ".." +
                                       std::to_string(expected.end));
            }
            if (PreviousSliceStart(buffer, expected.start) != previous)
                return fail(expected.start, "previous slice differs");
            const std::size_t after = k + 2 < starts.size()   ? expected.end
                                      : lineEnd < text.size() ? lineEnd + 1
                                                              : NoSlice;
            if (NextSliceStart(buffer, expected) != after)
                return fail(expected.start, "next slice differs");
            previous = expected.start;
        }
    }
    return {};
}

} // namespace quillorn::oracle
