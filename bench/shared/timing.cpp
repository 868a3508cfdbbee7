/*
 * Times work on a steady clock, reduces lists of times to a few figures and reads the process's
 * peak memory. TimeIt trims the heap before it reads the clock, so the trim's own cost stays out
 * of the result.
 */
#include "shared/timing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillorn::bench {

bool freshPages = true;
std::string programName = "bench";

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void ReleaseFreeMemory() {
#if defined(__GLIBC__)
    if (freshPages)
        malloc_trim(0);
#endif
}

double TimeIt(const std::function<void()>& work) {
    ReleaseFreeMemory();
    const auto start = Clock::now();
    work();
    return Seconds(Clock::now() - start);
}

Spread SpreadOf(std::vector<double> v, double limit) {
    std::sort(v.begin(), v.end());
    Spread s;
    // The upper middle for an even count: 1, 2, 3, 4 gives 3. The list must hold at least one
    // value, for this index and for back().
    s.median = v[v.size() / 2];
    s.worst = v.back();
    s.over = static_cast<std::size_t>(
        std::count_if(v.begin(), v.end(), [limit](double x) { return x > limit; }));
    return s;
}

double Median(std::vector<double> v) {
    return SpreadOf(std::move(v), 0).median;
}

double PeakResidentMiB() {
#ifdef __linux__
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        // Skips the rest of a line with another key, so that the next word read is a key again.
        std::getline(status, key);
    }
#endif
    return 0;
}

void Fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), what);
    std::fflush(stderr);
    std::exit(3);
}

} // namespace quillorn::bench
