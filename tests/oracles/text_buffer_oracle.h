#pragma once
// Slow, plain answers to every question TextBuffer answers, computed from a std::string, and a
// check that holds a buffer against them. Shared by the unit tests and the fuzz target.

#include "text/text_buffer.h"

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quillorn::oracle {

inline bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// UTF-16 units one byte adds: none for a continuation byte, two for a four-byte lead and above.
inline std::size_t Utf16Weight(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (IsContinuationByte(c)) {
        return 0;
    }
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
        return Breaks() + (text.back() == '\n' ? 0 : 1);
    }
    std::size_t LineStart(std::size_t j) const {
        std::size_t line = 0;
        for (std::size_t i = 0; i < text.size() && line < j; ++i) {
            if (text[i] == '\n') {
                ++line;
                if (line == j) {
                    return i + 1;
                }
            }
        }
        return j == 0 ? 0 : text.size();
    }
    std::size_t LineEnd(std::size_t j) const {
        for (std::size_t i = LineStart(j); i < text.size(); ++i) {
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
        const std::size_t start = LineStart(j);
        return text.substr(start, LineEnd(j) - start);
    }
    std::size_t LineOf(std::size_t pos) const {
        std::size_t line = 0;
        for (std::size_t i = 0; i < pos; ++i) {
            line += text[i] == '\n' ? 1 : 0;
        }
        return line;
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
            if (boundary && Utf16Offset(pos) >= units) {
                return pos;
            }
        }
        return text.size();
    }
    void Insert(std::size_t pos, std::string_view bytes) { text.insert(pos, bytes); }
    void Erase(std::size_t pos, std::size_t len) {
        if (pos < text.size()) {
            text.erase(pos, len);
        }
    }
};

// The first difference between the buffer and the plain text, or "" when there is none. Every
// row, position and unit count is checked, against tables built by one plain pass over the
// text; meant for texts of a few hundred bytes.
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
    // lineStarts[j]: where line j starts; unitsBefore[pos]: UTF-16 units in [0, pos).
    std::vector<std::size_t> lineStarts{0};
    std::vector<std::size_t> unitsBefore{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            lineStarts.push_back(i + 1);
        }
        unitsBefore.push_back(unitsBefore.back() + Utf16Weight(text[i]));
    }
    const std::size_t breaks = lineStarts.size() - 1;
    const auto lineEnd = [&](std::size_t j) {
        return j < breaks ? lineStarts[j + 1] - 1 : text.size();
    };
    if (buffer.BreakCount() != breaks) {
        out << "BreakCount " << buffer.BreakCount() << " expected " << breaks;
        return out.str();
    }
    const std::size_t count = text.empty() ? 0 : breaks + (text.back() == '\n' ? 0 : 1);
    if (buffer.Count() != count) {
        out << "Count " << buffer.Count() << " expected " << count;
        return out.str();
    }
    for (std::size_t j = 0; j <= breaks + 1; ++j) {
        const std::string expected =
            j <= breaks ? text.substr(lineStarts[j], lineEnd(j) - lineStarts[j]) : std::string();
        if (buffer.Line(j) != expected) {
            out << "Line(" << j << ") '" << buffer.Line(j) << "' expected '" << expected << "'";
            return out.str();
        }
        if (j <= breaks &&
            (buffer.LineStart(j) != lineStarts[j] || buffer.LineEnd(j) != lineEnd(j))) {
            out << "line " << j << " spans " << buffer.LineStart(j) << ".." << buffer.LineEnd(j)
                << " expected " << lineStarts[j] << ".." << lineEnd(j);
            return out.str();
        }
    }
    std::size_t line = 0;
    for (std::size_t pos = 0; pos <= text.size(); ++pos) {
        if (pos < text.size() && buffer.At(pos) != text[pos]) {
            out << "At(" << pos << ") differs";
            return out.str();
        }
        if (buffer.LineOf(pos) != line) {
            out << "LineOf(" << pos << ") " << buffer.LineOf(pos) << " expected " << line;
            return out.str();
        }
        if (buffer.Utf16Offset(pos) != unitsBefore[pos]) {
            out << "Utf16Offset(" << pos << ") " << buffer.Utf16Offset(pos) << " expected "
                << unitsBefore[pos];
            return out.str();
        }
        line += pos < text.size() && text[pos] == '\n' ? 1 : 0;
    }
    const std::size_t units = unitsBefore.back();
    if (buffer.Utf16Size() != units) {
        out << "Utf16Size " << buffer.Utf16Size() << " expected " << units;
        return out.str();
    }
    for (std::size_t u = 0; u <= units + 1; ++u) {
        // The first position on a character boundary that has at least u units before it.
        std::size_t expected = text.size();
        for (std::size_t pos = 0; pos < text.size(); ++pos) {
            if (!IsContinuationByte(text[pos]) && unitsBefore[pos] >= u) {
                expected = pos;
                break;
            }
        }
        if (buffer.ByteOffset(u) != expected) {
            out << "ByteOffset(" << u << ") " << buffer.ByteOffset(u) << " expected " << expected;
            return out.str();
        }
    }
    std::string chunks;
    buffer.ForEachChunk(0, text.size(), [&](std::string_view chunk) {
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

// Applies the edits and questions a fuzzer input encodes to a buffer and a plain string, and
// gives the first difference, or "". Small texts and few steps keep each input fast.
inline std::string RunOperations(std::string_view data) {
    constexpr std::size_t MaxSteps = 48;
    constexpr std::size_t MaxSize = 200;
    std::size_t at = 0;
    const auto next = [&]() -> unsigned {
        return at < data.size() ? static_cast<unsigned char>(data[at++]) : 0u;
    };
    // Bytes with the top bit clear come from a small alphabet rich in breaks and multi-byte
    // characters; the others stand for themselves.
    const auto bytes = [&](std::size_t n) {
        static constexpr char Alphabet[] = "ab\n\n\n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 1";
        std::string s;
        for (std::size_t i = 0; i < n && at < data.size(); ++i) {
            const unsigned b = next();
            s += b < 0x80 ? Alphabet[b % (sizeof Alphabet - 1)] : static_cast<char>(b);
        }
        return s;
    };
    const auto position = [&](std::size_t size) {
        const unsigned high = next();
        return (high * 256u + next()) % (size + 1);
    };
    TextBuffer buffer;
    PlainText plain;
    std::size_t caret = 0; // just after the last insertion, where typing goes on
    for (std::size_t step = 0; step < MaxSteps && at < data.size(); ++step) {
        const unsigned op = next() % 8;
        std::string what;
        if (op == 0) {
            plain.text = bytes(next() % 64);
            buffer.Assign(plain.text);
            caret = 0;
            what = "Assign";
        } else if (op <= 2) {
            const std::size_t pos = position(plain.text.size());
            const std::string s = bytes(next() % 16);
            buffer.Insert(pos, s);
            plain.Insert(pos, s);
            caret = pos + s.size();
            what = "Insert at " + std::to_string(pos);
        } else if (op == 3) {
            const std::string s = bytes(1);
            caret = std::min(caret, plain.text.size());
            buffer.Insert(caret, s);
            plain.Insert(caret, s);
            what = "Type at " + std::to_string(caret);
            caret += s.size();
        } else if (op <= 5) {
            const std::size_t pos = position(plain.text.size() + 1);
            const std::size_t len = next() % 24;
            buffer.Erase(pos, len);
            plain.Erase(pos, len);
            what = "Erase " + std::to_string(len) + " at " + std::to_string(pos);
        } else if (op == 6) {
            // A line read back into the text: the bytes may lie in the buffer's own storage.
            const std::size_t j = next() % (buffer.BreakCount() + 2);
            const std::size_t pos = position(plain.text.size());
            const std::string line = plain.Line(j);
            buffer.Insert(pos, buffer.Line(j));
            plain.Insert(pos, line);
            what = "Insert line " + std::to_string(j) + " at " + std::to_string(pos);
        } else {
            // Copies and chunks of a range.
            const std::size_t pos = position(plain.text.size());
            const std::size_t len = next() % 32;
            const std::string expected = pos < plain.text.size() ? plain.text.substr(pos, len) : "";
            std::string copied(len, '\0');
            copied.resize(buffer.CopyTo(pos, len, copied.data()));
            std::string chunks;
            buffer.ForEachChunk(pos, len, [&](std::string_view c) { chunks.append(c); });
            if (buffer.Text(pos, len) != expected || copied != expected || chunks != expected) {
                return "step " + std::to_string(step) + ": range " + std::to_string(pos) + "+" +
                       std::to_string(len) + " differs";
            }
            continue;
        }
        if (plain.text.size() > MaxSize) {
            const std::size_t cut = plain.text.size() - MaxSize;
            buffer.Erase(0, cut);
            plain.Erase(0, cut);
        }
        const std::string mismatch = Compare(buffer, plain);
        if (!mismatch.empty()) {
            return "step " + std::to_string(step) + " (" + what + "): " + mismatch;
        }
    }
    return {};
}

} // namespace quillorn::oracle
