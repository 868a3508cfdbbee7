// Speed of the band filter on a synthetic sweep, beside a plain newline scan of the same bytes.
//
//   bench_filter                     the figures (1,000,000 and 100,000 lines)
//   bench_filter --write FILE [N]    writes the N-line sweep (default 1,000,000) to FILE
//   bench_filter --simplify FILE     filters FILE with every band ticked, result to stdout

#include "core/bands.h"
#include "core/errors.h"
#include "core/line_filter.h"
#include "oracles/text_lines.h"
#include "sweep.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using quillorn::TextLines;

using quillorn::bench::AllBands;
using quillorn::bench::MakeSweep;
using StringSink = quillorn::TextSink;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Pushes the source out of every cache level by streaming through a buffer larger than any
// last-level cache these machines have (their bandwidth drops between 14 MB and 24 MB).
std::size_t EvictCaches() {
    static std::vector<unsigned char> buffer(std::size_t{128} << 20);
    std::size_t sum = 0;
    for (std::size_t i = 0; i < buffer.size(); i += 64) {
        buffer[i] = static_cast<unsigned char>(buffer[i] + 1);
        sum += buffer[i];
    }
    return sum;
}

std::size_t evictSum = 0;

template <typename F> double MedianSeconds(int runs, bool cold, F&& body) {
    std::vector<double> seconds;
    for (int r = 0; r < runs; ++r) {
        if (cold) {
            evictSum += EvictCaches();
        }
        const auto start = std::chrono::steady_clock::now();
        body();
        const auto stop = std::chrono::steady_clock::now();
        seconds.push_back(std::chrono::duration<double>(stop - start).count());
    }
    return Median(seconds);
}

struct Figures {
    std::size_t lines = 0;
    std::size_t bytes = 0;
    std::size_t resultLines = 0;
    double filterSeconds = 0;
    double scanSeconds = 0;
};

std::size_t checksum = 0; // printed so that no run can be optimised away

Figures Measure(const std::string& text, int runs, bool cold) {
    Figures f;
    const TextLines source(text);
    f.lines = source.Count();
    f.bytes = text.size();

    // One sink for all runs: clear() keeps its capacity, so after the first run the figures
    // hold the filter and the copying, not the allocator growing a fresh string.
    StringSink sink;
    f.filterSeconds = MedianSeconds(runs, cold, [&] {
        sink.text.clear();
        quillorn::SimplifyLines(source, AllBands{}, sink);
        checksum += sink.text.size();
    });
    f.resultLines = static_cast<std::size_t>(std::count(sink.text.begin(), sink.text.end(), '\n'));

    // The floor: finding every line break once, nothing else.
    f.scanSeconds = MedianSeconds(runs, cold, [&] {
        const char* p = text.data();
        const char* const end = p + text.size();
        while (const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            ++checksum;
            p = static_cast<const char*>(hit) + 1;
        }
    });
    return f;
}

void Print(const char* label, double seconds, const Figures& f) {
    std::printf("  %-14s median %8.3f ms  %6.2f ns/line  %8.1f MB/s\n", label, seconds * 1e3,
                seconds * 1e9 / static_cast<double>(f.lines),
                static_cast<double>(f.bytes) / 1e6 / seconds);
}

void PrintPair(const Figures& f, int runs) {
    std::printf("%zu lines, %.1f MB, all %zu bands ticked, %zu result lines, %d runs each\n",
                f.lines, static_cast<double>(f.bytes) / 1e6, quillorn::BandCount, f.resultLines,
                runs);
    Print("SimplifyLines", f.filterSeconds, f);
    Print("newline scan", f.scanSeconds, f);
    std::printf("  SimplifyLines / newline scan: %.2fx (target at most 3x)\n",
                f.filterSeconds / f.scanSeconds);
}

void PrintScaling(const Figures& big, const Figures& small) {
    std::printf("  10x the lines: SimplifyLines %.2fx the time (target at most 11x), newline scan "
                "%.2fx\n",
                big.filterSeconds / small.filterSeconds, big.scanSeconds / small.scanSeconds);
}

int Benchmark() {
    constexpr int Runs = 15;
    const std::string bigText = MakeSweep(1000000);
    const std::string smallText = MakeSweep(100000);

    std::printf("warm caches (source just built, as after loading):\n");
    const Figures big = Measure(bigText, Runs, false);
    PrintPair(big, Runs);
    const Figures small = Measure(smallText, Runs * 3, false);
    PrintPair(small, Runs * 3);
    PrintScaling(big, small);

    // The smaller source fits the last-level cache and the larger does not, which alone bends
    // the warm scaling; from memory both sizes pay the same per line.
    std::printf("cold caches (every run starts after the caches are flushed):\n");
    const Figures bigCold = Measure(bigText, Runs, true);
    PrintPair(bigCold, Runs);
    const Figures smallCold = Measure(smallText, Runs, true);
    PrintPair(smallCold, Runs);
    PrintScaling(bigCold, smallCold);

    std::printf("checksum %zu\n", checksum + evictSum);
    return 0;
}

int Write(const char* path, std::size_t lines) {
    const std::string text = MakeSweep(lines);
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return out ? 0 : 1;
}

int Simplify(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const TextLines source(text);
    StringSink sink;
    try {
        quillorn::SimplifyLines(source, AllBands{}, sink);
    } catch (const quillorn::EConvertError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fwrite(sink.text.data(), 1, sink.text.size(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "--write" && argc >= 3) {
        return Write(argv[2], argc >= 4 ? std::strtoull(argv[3], nullptr, 10) : 1000000);
    }
    if (mode == "--simplify" && argc == 3) {
        return Simplify(argv[2]);
    }
    if (argc == 1) {
        return Benchmark();
    }
    std::fprintf(stderr, "usage: %s [--write FILE [LINES] | --simplify FILE]\n", argv[0]);
    return 2;
}
