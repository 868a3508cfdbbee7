#pragma once
// The band filter: the two header lines, then the data lines of each ticked band, band by band.

#include "core/bands.h"
#include "core/frequency.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace quillorn {

// Line j without its break. What a line past the end reads as is the source's own matter.
template <typename S>
concept LineSource = requires(const S& s, std::size_t j) {
    { s.Count() } -> std::convertible_to<std::size_t>;
    { s.Line(j) } -> std::convertible_to<std::string_view>;
};

// Whether band index i (0..BandCount-1) is ticked.
template <typename B>
concept BandSelection = requires(const B& b, std::size_t i) {
    { b.Ticked(i) } -> std::convertible_to<bool>;
};

// Receives whole result lines, in order.
template <typename K>
concept LineSink = requires(K& k, std::string_view line) {
    k.Append(line);
};

namespace detail {

inline constexpr std::uint8_t NoBand = BandCount;

// The band a whole-kHz frequency lies in, or NoBand. The table is sorted and disjoint, so the
// scan stops at the first band that starts above it.
constexpr std::uint8_t BandIndexOf(std::int32_t kHz) noexcept {
    for (std::uint8_t i = 0; i < BandCount; ++i) {
        if (kHz < std::int32_t{Bands[i].LowKHz}) {
            break;
        }
        if (BandContains(Bands[i], kHz)) {
            return i;
        }
    }
    return NoBand;
}

// The frequency of a data line, throwing the conversion error when its first field is not an
// integer. Real sweeps start with a short run of decimal digits and a blank; that case is read in
// the same pass that finds the blank.
inline std::int32_t LineFrequency(std::string_view line) {
    std::uint32_t v = 0;
    const std::size_t i = DecimalPrefix(line, 10, v);
    if (i > 0 && i < 10 && i < line.size() && line[i] == ' ') {
        return static_cast<std::int32_t>(v); // at most nine digits: no overflow
    }
    return ParseFrequencyField(FirstField(line));
}

} // namespace detail

// Copies line 0 and line 1, then for each ticked band in table order every data line (from
// line 2 on) whose first field, as whole kHz, lies in that band. A first field that is not an
// integer stops the run with EConvertError once at least one band is ticked; the lines already
// handed to the sink stay there.
//
// The result is as if each ticked band made its own pass over the data lines, converting every
// first field again. Instead each line is converted once: the first ticked band's lines go out
// during that single pass, so a bad line leaves exactly the lines that band's own pass would
// have left; the other bands' lines are remembered (one byte per data line) and go out after.
template <LineSource S, BandSelection B, LineSink K>
void SimplifyLines(const S& source, const B& selection, K& sink) {
    sink.Append(std::string_view{source.Line(0)});
    sink.Append(std::string_view{source.Line(1)});

    std::array<bool, BandCount> ticked{};
    std::size_t tickedCount = 0;
    std::uint8_t first = detail::NoBand;
    for (std::uint8_t i = 0; i < BandCount; ++i) {
        ticked[i] = static_cast<bool>(selection.Ticked(i));
        if (ticked[i]) {
            ++tickedCount;
            if (first == detail::NoBand) {
                first = i;
            }
        }
    }
    const std::size_t count = source.Count();
    if (tickedCount == 0 || count <= 2) {
        return;
    }

    if (tickedCount == 1) {
        for (std::size_t j = 2; j < count; ++j) {
            const std::string_view line{source.Line(j)};
            if (BandContains(Bands[first], FrequencyKHz(detail::LineFrequency(line)))) {
                sink.Append(line);
            }
        }
        return;
    }

    std::vector<std::uint8_t> bandOf(count - 2, detail::NoBand);
    for (std::size_t j = 2; j < count; ++j) {
        const std::string_view line{source.Line(j)};
        const std::uint8_t band = detail::BandIndexOf(FrequencyKHz(detail::LineFrequency(line)));
        if (band == first) {
            sink.Append(line);
        } else if (band != detail::NoBand && ticked[band]) {
            bandOf[j - 2] = band;
        }
    }
    const std::uint8_t* const marks = bandOf.data();
    const std::size_t markCount = bandOf.size();
    for (std::uint8_t band = first + 1; band < BandCount; ++band) {
        if (!ticked[band]) {
            continue;
        }
        std::size_t at = 0;
        while (at < markCount) {
            const void* hit = std::memchr(marks + at, band, markCount - at);
            if (hit == nullptr) {
                break;
            }
            at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - marks);
            sink.Append(std::string_view{source.Line(at + 2)});
            ++at;
        }
    }
}

} // namespace quillorn
