#pragma once
// Slow, plain reference versions of the integer grammar and of the band filter, written apart
// from the real ones (64-bit arithmetic, the number cut at its zero byte first, one pass per
// band) so that differential tests and the fuzzers can hold the fast code against them.

#include "core/bands.h"
#include "core/errors.h"
#include "core/frequency.h"
#include "core/line_filter.h"
#include "oracles/text_lines.h"

#include <array>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillorn::oracle {

inline std::string InvalidIntegerMessage(std::string_view text) {
    std::string message = "\"";
    message.append(text).append("\" is an invalid integer");
    return message;
}

// The value of a field, or nothing when it is not an integer.
inline std::optional<std::int32_t> ParseInteger(std::string_view text) {
    if (text.empty() || text.size() > 255) {
        return std::nullopt;
    }
    std::size_t at = text.find_first_not_of(" \t");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(at);
    bool negative = false;
    if (rest.front() == '+' || rest.front() == '-') {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    int base = 10;
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        base = 16;
        rest.remove_prefix(2);
    } else if (!rest.empty() &&
               std::string_view("$xX").find(rest.front()) != std::string_view::npos) {
        base = 16;
        rest.remove_prefix(1);
    } else if (rest.starts_with("%")) {
        base = 2;
        rest.remove_prefix(1);
    } else if (rest.starts_with("&")) {
        base = 8;
        rest.remove_prefix(1);
    }
    // Everything from a zero byte on is not part of the number; what is left must be digits.
    const std::string_view digits = rest.substr(0, rest.find('\0'));
    if (digits.empty()) {
        return std::nullopt;
    }
    const std::string_view alphabet = "0123456789abcdef";
    std::uint64_t magnitude = 0;
    for (char c : digits) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const std::size_t d = alphabet.find(lower);
        if (d == std::string_view::npos || static_cast<int>(d) >= base) {
            return std::nullopt;
        }
        magnitude = magnitude * static_cast<std::uint64_t>(base) + d;
        if (magnitude > (std::uint64_t{1} << 40)) {
            magnitude = std::uint64_t{1} << 40; // far out of range already; stop growing
        }
    }
    if (base == 10) {
        const std::int64_t signedValue =
            negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
        if (signedValue < INT32_MIN || signedValue > INT32_MAX) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(signedValue);
    }
    if (magnitude > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    // The 32-bit pattern read as signed, negated modulo 2^32.
    std::int64_t pattern = static_cast<std::int64_t>(magnitude);
    if (negative) {
        pattern = (std::int64_t{1} << 32) - pattern;
    }
    pattern %= std::int64_t{1} << 32;
    if (pattern >= (std::int64_t{1} << 31)) {
        pattern -= std::int64_t{1} << 32;
    }
    return static_cast<std::int32_t>(pattern);
}

// The text before the first blank; empty when there is none.
inline std::string_view FirstField(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ') {
            return line.substr(0, i);
        }
    }
    return {};
}

// What the filter does, one full pass per ticked band. Stops with the message on a bad field.
struct Outcome {
    std::vector<std::string> lines;
    std::optional<std::string> error;
};

inline Outcome Simplify(const std::vector<std::string>& source, const std::vector<bool>& ticked) {
    Outcome out;
    auto line = [&](std::size_t j) { return j < source.size() ? source[j] : std::string(); };
    out.lines.push_back(line(0));
    out.lines.push_back(line(1));
    for (std::size_t band = 0; band < BandCount; ++band) {
        if (!ticked[band]) {
            continue;
        }
        for (std::size_t j = 2; j < source.size(); ++j) {
            const std::string_view field = FirstField(source[j]);
            const std::optional<std::int32_t> hz = ParseInteger(field);
            if (!hz) {
                out.error = InvalidIntegerMessage(field);
                return out;
            }
            const std::int32_t kHz = *hz / 1000;
            if (Bands[band].LowKHz <= kHz && kHz <= Bands[band].HighKHz) {
                out.lines.push_back(source[j]);
            }
        }
    }
    return out;
}

struct TickedBands {
    std::array<bool, BandCount> ticked{};
    bool Ticked(std::size_t i) const { return ticked.at(i); }
};

struct CollectingSink {
    std::vector<std::string> lines;
    void Append(std::string_view line) { lines.emplace_back(line); }
};

// SimplifyLines over any line source: the lines it gave and the conversion error's message, if
// the run stopped on one.
template <LineSource S, BandSelection B> Outcome RunSimplify(const S& source, const B& selection) {
    CollectingSink sink;
    Outcome out;
    try {
        SimplifyLines(source, selection, sink);
    } catch (const EConvertError& e) {
        out.error = e.Message();
    }
    out.lines = std::move(sink.lines);
    return out;
}

// One fuzzer input for the integer grammar: the bytes are the field. Returns a description of
// the first disagreement with the reference, or nothing.
inline std::string CompareParse(std::string_view data) {
    const std::optional<std::int32_t> expected = ParseInteger(data);
    try {
        const std::int32_t got = ParseFrequencyField(data);
        if (!expected) {
            return "accepted as " + std::to_string(got) + ", reference refuses";
        }
        if (got != *expected) {
            return "gave " + std::to_string(got) + ", reference " + std::to_string(*expected);
        }
    } catch (const EConvertError& e) {
        if (expected) {
            return "refused, reference gives " + std::to_string(*expected);
        }
        if (e.Message() != InvalidIntegerMessage(data)) {
            return "message " + e.Message();
        }
    }
    return {};
}

// One fuzzer input for the filter: the first two bytes tick bands (bit i of the little-endian
// pair for band i; a shorter input ticks all), the rest is the source text.
inline std::string CompareSimplify(std::string_view data) {
    TickedBands selection;
    std::vector<bool> ticked(BandCount, true);
    if (data.size() >= 2) {
        const unsigned mask = static_cast<unsigned char>(data[0]) |
                              (static_cast<unsigned>(static_cast<unsigned char>(data[1])) << 8);
        for (std::size_t b = 0; b < BandCount; ++b) {
            ticked[b] = ((mask >> b) & 1u) != 0;
        }
        data.remove_prefix(2);
    }
    for (std::size_t b = 0; b < BandCount; ++b) {
        selection.ticked[b] = ticked[b];
    }
    const TextLines source(data);
    std::vector<std::string> lines;
    for (std::size_t j = 0; j < source.Count(); ++j) {
        lines.emplace_back(source.Line(j));
    }
    const Outcome got = RunSimplify(source, selection);
    const std::optional<std::string>& error = got.error;
    const Outcome expected = Simplify(lines, ticked);
    if (got.lines != expected.lines) {
        return "lines differ: " + std::to_string(got.lines.size()) + " against " +
               std::to_string(expected.lines.size());
    }
    if (error.has_value() != expected.error.has_value()) {
        return error ? "stopped with " + *error : "ran through, reference stops";
    }
    if (error && *error != *expected.error) {
        return "message " + *error;
    }
    return {};
}

} // namespace quillorn::oracle
