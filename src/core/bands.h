#pragma once
// The HF bands the user can pick. Entry i belongs to check-box item i of the band list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillorn {

struct TBand {
    std::string_view Caption; // display only; the bounds do not follow from it
    std::uint16_t LowKHz;     // inclusive
    std::uint16_t HighKHz;    // inclusive
};

inline constexpr std::size_t BandCount = 9;

// Entry 1 deliberately keeps 4000..6000 kHz although its caption names the 60 m channels.
inline constexpr std::array<TBand, BandCount> Bands{{
    {"3500kHz - 3800kHz", 3500, 3800},
    {"5260kHz - 5410kHz", 4000, 6000},
    {"7000kHz - 7200kHz", 7000, 7200},
    {"10100kHz - 10150kHz", 10100, 10150},
    {"14000kHz - 14350kHz", 14000, 14350},
    {"18068kHz - 18168kHz", 18068, 18168},
    {"21000kHz - 21450kHz", 21000, 21450},
    {"24890kHz - 24990kHz", 24890, 24990},
    {"28000kHz - 29700kHz", 28000, 29700},
}};

// Bounds are widened to signed 32 bits before comparing, so negative kHz never match.
constexpr bool BandContains(const TBand& band, std::int32_t kHz) noexcept {
    return std::int32_t{band.LowKHz} <= kHz && kHz <= std::int32_t{band.HighKHz};
}

} // namespace quillorn
