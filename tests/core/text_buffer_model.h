/*
 * Answers questions about a text by scanning a plain string anew for each one, then compares a
 * TextBuffer with those answers. PlainText keeps nothing but the string, so Insert and Erase have
 * no cached count to update. Compare goes from whole-text totals to rows, byte positions, UTF-16
 * units and chunks, and returns at the first mismatch. Only '\n' ends a row, so a text with n
 * breaks has rows 0 to n, the last of them possibly empty.
 */
#pragma once
// Slow, plain answers to every question TextBuffer answers, computed from a std::string, and a
// check that holds a buffer against them. Shared by the unit tests and the fuzz target.

#include "core/text_buffer.h"

#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>

namespace quillorn::model {

inline bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// UTF-16 units one byte adds: none for a continuation byte, two for a four-byte lead and above.
inline std::size_t Utf16Weight(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (IsContinuationByte(c)) {
        return 0;
    }
    // The lead byte carries the whole character: F0 9F 93 A1 adds 2, 0, 0 and 0, the surrogate
    // pair that UTF-16 needs for it.
    return u >= 0xF0u ? 2 : 1;
}

struct PlainText {
    std::string text;

    std::size_t Breaks() const {
        std::size_t n = 0;
        for (char c : text) {
            n += c == '\n' ? 1 : 0;
        }
        return n;
    }
    std::size_t Count() const {
        if (text.empty()) {
            return 0;
        }
        // Counts the last row only when it holds text: "a\nb" gives 1 + 1 = 2, but "a\n" gives 1 +
        // 0 = 1, although row 1 can still be asked for.
        return Breaks() + (text.back() == '\n' ? 0 : 1);
    }
    std::size_t RowStart(std::size_t j) const {
        std::size_t row = 0;
        for (std::size_t i = 0; i < text.size() && row < j; ++i) {
            if (text[i] == '\n') {
                ++row;
                if (row == j) {
                    return i + 1;
                }
            }
        }
        // Reached for row 0 and for rows past the last: in "ab\ncd" row 1 starts at 3 and row 2
        // gives the end, 5.
        return j == 0 ? 0 : text.size();
    }
    std::size_t RowEnd(std::size_t j) const {
        for (std::size_t i = RowStart(j); i < text.size(); ++i) {
            if (text[i] == '\n') {
                return i;
            }
        }
        return text.size();
    }
    std::string Line(std::size_t j) const {
        if (j > Breaks()) {
            return {};
        }
        const std::size_t start = RowStart(j);
        return text.substr(start, RowEnd(j) - start);
    }
    // A break belongs to the row it ends: in "a\nb" position 1 is in row 0 and position 2 in row
    // 1. pos may be at most text.size().
    std::size_t LineOf(std::size_t pos) const {
        std::size_t row = 0;
        for (std::size_t i = 0; i < pos; ++i) {
            row += text[i] == '\n' ? 1 : 0;
        }
        return row;
    }
    std::size_t Utf16Offset(std::size_t pos) const {
        std::size_t units = 0;
        for (std::size_t i = 0; i < pos; ++i) {
            units += Utf16Weight(text[i]);
        }
        return units;
    }
    std::size_t ByteOffset(std::size_t units) const {
        for (std::size_t pos = 0; pos <= text.size(); ++pos) {
            const bool boundary = pos == text.size() || !IsContinuationByte(text[pos]);
            // Inside a character Utf16Offset already counts all of it, so without the boundary
            // test one unit into F0 9F 93 A1 would give byte 1 instead of 4. Units past the end
            // give the text's size.
            if (boundary && Utf16Offset(pos) >= units) {
                return pos;
            }
        }
        return text.size();
    }
    void Insert(std::size_t pos, std::string_view bytes) { text.insert(pos, bytes); }
    void Erase(std::size_t pos, std::size_t len) {
        // std::string::erase throws for a pos beyond the end, so such a call does nothing here; a
        // len that is too long is cut at the end by erase itself.
        if (pos < text.size()) {
            text.erase(pos, len);
        }
    }
};

// The first difference between the buffer and the plain text, or "" when there is none. Every
// row, position and unit count is checked; meant for texts of a few hundred bytes at most.
inline std::string Compare(const TextBuffer& buffer, const PlainText& plain) {
    std::ostringstream out;
    const std::string& text = plain.text;
    if (buffer.Size() != text.size()) {
        out << "Size " << buffer.Size() << " expected " << text.size();
        return out.str();
    }
    if (buffer.Text() != text) {
        out << "Text differs";
        return out.str();
    }
    const std::size_t breaks = plain.Breaks();
    if (buffer.BreakCount() != breaks) {
        out << "BreakCount " << buffer.BreakCount() << " expected " << breaks;
        return out.str();
    }
    if (buffer.Count() != plain.Count()) {
        out << "Count " << buffer.Count() << " expected " << plain.Count();
        return out.str();
    }
    // Row breaks + 1 does not exist; Line must still agree there, with an empty answer, while
    // starts and ends are compared for real rows only.
    for (std::size_t j = 0; j <= breaks + 1; ++j) {
        if (buffer.Line(j) != plain.Line(j)) {
            out << "Line(" << j << ") '" << buffer.Line(j) << "' expected '" << plain.Line(j)
                << "'";
            return out.str();
        }
        if (j <= breaks &&
            (buffer.LineStart(j) != plain.RowStart(j) || buffer.LineEnd(j) != plain.RowEnd(j))) {
            out << "row " << j << " spans " << buffer.LineStart(j) << ".." << buffer.LineEnd(j)
                << " expected " << plain.RowStart(j) << ".." << plain.RowEnd(j);
            return out.str();
        }
    }
    for (std::size_t pos = 0; pos <= text.size(); ++pos) {
        if (pos < text.size() && buffer.At(pos) != text[pos]) {
            out << "At(" << pos << ") differs";
            return out.str();
        }
        if (buffer.LineOf(pos) != plain.LineOf(pos)) {
            out << "LineOf(" << pos << ") " << buffer.LineOf(pos) << " expected "
                << plain.LineOf(pos);
            return out.str();
        }
        if (buffer.Utf16Offset(pos) != plain.Utf16Offset(pos)) {
            out << "Utf16Offset(" << pos << ") " << buffer.Utf16Offset(pos) << " expected "
                << plain.Utf16Offset(pos);
            return out.str();
        }
    }
    const std::size_t units = plain.Utf16Offset(text.size());
    if (buffer.Utf16Size() != units) {
        out << "Utf16Size " << buffer.Utf16Size() << " expected " << units;
        return out.str();
    }
    for (std::size_t u = 0; u <= units + 1; ++u) {
        if (buffer.ByteOffset(u) != plain.ByteOffset(u)) {
            out << "ByteOffset(" << u << ") " << buffer.ByteOffset(u) << " expected "
                << plain.ByteOffset(u);
            return out.str();
        }
    }
    std::string chunks;
    buffer.ForEachChunk(0, text.size(), [&](std::string_view chunk) {
        // Appending an empty chunk would leave no trace, so a marker makes the comparison below
        // fail.
        if (chunk.empty()) {
            chunks += "<empty chunk>";
        }
        chunks.append(chunk);
    });
    if (chunks != text) {
        out << "ForEachChunk gives '" << chunks << "'";
        return out.str();
    }
    return {};
}

} // namespace quillorn::model
