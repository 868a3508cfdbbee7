#pragma once
// The synthetic sweep the benchmarks run on, and the plain selection they use.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace quillorn::bench {

struct AllBands {
    bool Ticked(std::size_t) const { return true; }
};

// A sweep export from 1 MHz to 30 MHz, ascending, three fields a line, about 35 bytes a line.
inline std::string MakeSweep(std::size_t lines, std::string_view lineBreak = "\n") {
    std::string text = "! comment";
    text.append(lineBreak).append("# Hz S RI R 50").append(lineBreak);
    const std::size_t data = lines > 2 ? lines - 2 : 0;
    text.reserve(lines * (34 + lineBreak.size()));
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
    };
    char buffer[64];
    for (std::size_t j = 0; j < data; ++j) {
        const std::int64_t hz = 1000000 + (data > 1 ? static_cast<std::int64_t>(j) * 29000000 /
                                                          static_cast<std::int64_t>(data - 1)
                                                    : 0);
        const int n = std::snprintf(buffer, sizeof buffer, "%lld %.9f %.9f",
                                    static_cast<long long>(hz), next(), next());
        text.append(buffer, static_cast<std::size_t>(n)).append(lineBreak);
    }
    return text;
}

} // namespace quillorn::bench
