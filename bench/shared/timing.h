#pragma once
// Timing for the benchmarks: steps timed on fresh pages or on a reused heap, medians and spreads,
// peak memory, and how a benchmark gives up.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quillorn::bench {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d);

// Whether every timed step starts on fresh pages, as the first command of a fresh program does:
// freed memory goes back to the system first. Otherwise steps reuse what the allocator kept from
// the step before, as commands repeated in a running program do. Where fresh pages are slow to
// fault in (several ms per MB on the CI-sized machines) this decides more than anything else
// what a step costs, so commands are measured both ways.
extern bool freshPages;

// Gives freed memory back to the system, when steps start on fresh pages.
void ReleaseFreeMemory();

// One timed step, started on fresh pages when they are asked for.
double TimeIt(const std::function<void()>& work);

struct Spread {
    double median = 0, worst = 0;
    std::size_t over = 0; // how many took longer than the limit
};
Spread SpreadOf(std::vector<double> v, double limit);
double Median(std::vector<double> v);

// Peak resident set of this process, in MiB (0 where the system does not say).
double PeakResidentMiB();

// The name a benchmark's messages begin with; main() sets it.
extern std::string programName;

// Ends the program with a message, exit code 3: what was measured cannot be trusted.
[[noreturn]] void Fail(const char* what);

} // namespace quillorn::bench
