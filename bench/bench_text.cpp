// The text model on a 3,000,000-line sweep: taking the text, the band filter reading it in place
// beside TextLines, single-character edits at fresh spots, what its indexes cost, and keys through
// the edit model, a long Backspace run among them.
//
//   bench_text            the figures

#include "core/line_filter.h"
#include "oracles/text_lines.h"
#include "sweep.h"
#include "text/edit_model.h"
#include "text/text_buffer.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

// Every allocation counted, so that the indexes' memory is measured rather than estimated.
namespace {
std::size_t liveBytes = 0;
constexpr std::size_t Header = alignof(std::max_align_t);
} // namespace

void* operator new(std::size_t size) {
    auto* p = static_cast<unsigned char*>(std::malloc(size + Header));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(p, &size, sizeof size);
    liveBytes += size;
    return p + Header;
}
void operator delete(void* q) noexcept {
    if (q == nullptr) {
        return;
    }
    auto* p = static_cast<unsigned char*>(q) - Header;
    std::size_t size = 0;
    std::memcpy(&size, p, sizeof size);
    liveBytes -= size;
    std::free(p);
}
void operator delete(void* q, std::size_t) noexcept {
    operator delete(q);
}

namespace {

using quillorn::TextBuffer;
using quillorn::TextLines;
using quillorn::bench::AllBands;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

template <typename F> double MedianSeconds(int runs, F&& body) {
    std::vector<double> seconds;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        body();
        seconds.push_back(Seconds(start, Clock::now()));
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

std::size_t checksum = 0; // printed so that no run can be optimised away

struct EditTimes {
    double median = 0;
    double worst = 0;
    std::size_t overTarget = 0; // a lone one is usually the scheduler, not the edit
};

// One edit at each of `count` random positions, each timed on its own.
template <typename F> EditTimes TimeEdits(TextBuffer& buffer, int count, unsigned seed, F&& edit) {
    std::mt19937_64 random(seed);
    std::vector<double> seconds;
    for (int i = 0; i < count; ++i) {
        const std::size_t pos = random() % buffer.Size();
        const auto start = Clock::now();
        edit(buffer, pos);
        seconds.push_back(Seconds(start, Clock::now()));
    }
    std::sort(seconds.begin(), seconds.end());
    const auto over =
        std::count_if(seconds.begin(), seconds.end(), [](double s) { return s > 1e-3; });
    return {seconds[seconds.size() / 2], seconds.back(), static_cast<std::size_t>(over)};
}

void PrintEdits(const char* what, const EditTimes& t) {
    std::printf("  %-28s median %7.2f us  worst %7.2f us  (target at most 1000 us; %zu over)\n",
                what, t.median * 1e6, t.worst * 1e6, t.overTarget);
}

} // namespace

int main() {
    constexpr std::size_t Lines = 3000000;
    constexpr int Runs = 7;
    const std::string text = quillorn::bench::MakeSweep(Lines);
    std::printf("%zu lines, %.1f MB\n", Lines, static_cast<double>(text.size()) / 1e6);

    // Assign: each run takes a fresh copy, made outside the timing.
    TextBuffer buffer;
    std::vector<double> assignSeconds;
    std::size_t indexBytes = 0;
    for (int r = 0; r < Runs; ++r) {
        std::string copy = text;
        buffer.Clear();
        const std::size_t before = liveBytes;
        const auto start = Clock::now();
        buffer.Assign(std::move(copy));
        assignSeconds.push_back(Seconds(start, Clock::now()));
        indexBytes = liveBytes - before;
    }
    std::sort(assignSeconds.begin(), assignSeconds.end());
    const double assign = assignSeconds[assignSeconds.size() / 2];
    std::printf("Assign: median %.1f ms, %.0f MB/s (counting pass, then the break index)\n",
                assign * 1e3, static_cast<double>(text.size()) / 1e6 / assign);
    std::printf("Index memory: %.2f MB, %.2f bytes per line (target at most about 8)\n",
                static_cast<double>(indexBytes) / 1e6,
                static_cast<double>(indexBytes) / static_cast<double>(Lines));

    // The filter over the buffer and over TextLines of the same text, all bands ticked.
    const TextLines lines(text);
    quillorn::TextSink sink;
    auto filter = [&](const auto& source) {
        return MedianSeconds(Runs, [&] {
            sink.text.clear();
            quillorn::SimplifyLines(source, AllBands{}, sink);
            checksum += sink.text.size();
        });
    };
    const double overLines = filter(lines);
    const double overBuffer = filter(buffer);
    std::printf("SimplifyLines, all bands: over TextLines %.1f ms, over TextBuffer %.1f ms "
                "(%.2fx, read in place)\n",
                overLines * 1e3, overBuffer * 1e3, overBuffer / overLines);

    auto readAll = [&] {
        return MedianSeconds(Runs, [&] {
            std::size_t sum = 0;
            const std::size_t count = buffer.Count();
            for (std::size_t j = 0; j < count; ++j) {
                sum += buffer.Line(j).size();
            }
            checksum += sum;
        });
    };
    const double unedited = readAll();
    std::printf("Every Line(j) in order, unedited: %.1f ms, %.2f ns/line (target a few ns)\n",
                unedited * 1e3, unedited * 1e9 / static_cast<double>(Lines));

    // Single characters typed and deleted at fresh spots; the pieces pile up as they would.
    const EditTimes inserts =
        TimeEdits(buffer, 1000, 1, [](TextBuffer& b, std::size_t pos) { b.Insert(pos, "7"); });
    const EditTimes erases =
        TimeEdits(buffer, 1000, 2, [](TextBuffer& b, std::size_t pos) { b.Erase(pos, 1); });
    std::printf("Edits at 1000 random positions each:\n");
    PrintEdits("insert one character", inserts);
    PrintEdits("erase one character", erases);

    // Reading every line after those 2000 edits: most lines still lie in one piece.
    const double edited = readAll();
    std::printf("Every Line(j) in order after the edits: %.1f ms, %.2f ns/line\n", edited * 1e3,
                edited * 1e9 / static_cast<double>(Lines));

    // Position questions the view asks, at random spots, with the 2000 edits' pieces in place.
    std::mt19937_64 random(3);
    constexpr int Queries = 100000;
    const std::size_t size = buffer.Size();
    const std::size_t units = buffer.Utf16Size();
    const std::size_t rows = buffer.BreakCount() + 1;
    auto perQuery = [&](auto&& ask) {
        const auto start = Clock::now();
        for (int i = 0; i < Queries; ++i) {
            checksum += ask(random());
        }
        return Seconds(start, Clock::now()) * 1e9 / Queries;
    };
    const double lineStart = perQuery([&](std::size_t r) { return buffer.LineStart(r % rows); });
    const double lineOf = perQuery([&](std::size_t r) { return buffer.LineOf(r % (size + 1)); });
    const double utf16 =
        perQuery([&](std::size_t r) { return buffer.Utf16Offset(r % (size + 1)); });
    const double byteOffset = perQuery([&](std::size_t r) { return buffer.ByteOffset(r % units); });
    std::printf("Random queries: LineStart %.0f ns, LineOf %.0f ns, Utf16Offset %.0f ns, "
                "ByteOffset %.0f ns (target logarithmic: well under 10 us)\n",
                lineStart, lineOf, utf16, byteOffset);

    // Keys through the edit model: a caret put at a fresh spot (untimed), then the key; and one
    // long Backspace run at one spot, which joins into a single undo step and must cost the same
    // per key at its end as at its start.
    quillorn::EditModel model;
    model.SetText(text);
    std::mt19937_64 spots(4);
    std::vector<double> typed;
    for (int i = 0; i < 1000; ++i) {
        const std::size_t pos = spots() % model.Text().Size();
        model.Select(pos, pos);
        const auto start = Clock::now();
        checksum += model.Type("7")->inserted;
        typed.push_back(Seconds(start, Clock::now()));
    }
    constexpr int RunKeys = 100000;
    model.Select(model.Text().Size() / 2, model.Text().Size() / 2);
    std::vector<double> run;
    for (int i = 0; i < RunKeys; ++i) {
        const auto start = Clock::now();
        checksum += model.Backspace()->removed;
        run.push_back(Seconds(start, Clock::now()));
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const std::vector<double> firstKeys(run.begin(), run.begin() + 1000);
    const std::vector<double> lastKeys(run.end() - 1000, run.end());
    const auto undoStart = Clock::now();
    checksum += model.Undo()->inserted;
    const double undo = Seconds(undoStart, Clock::now());
    std::printf("EditModel keys: Type at 1000 fresh spots median %.2f us; a run of %d Backspaces: "
                "median %.2f us, first 1000 %.2f us, last 1000 %.2f us (target flat), its one "
                "undo %.2f ms\n",
                median(typed) * 1e6, RunKeys, median(run) * 1e6, median(firstKeys) * 1e6,
                median(lastKeys) * 1e6, undo * 1e3);
    std::printf("checksum %zu\n", checksum);
    return 0;
}
