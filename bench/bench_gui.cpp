// Speed and memory of the two commands through the real window (offscreen), beside what the text
// boxes alone cost for the same texts.
//
//   bench_gui                  runs everything below for 100,000 and 1,000,000 lines and prints
//   bench_gui --time N         timings for an N-line sweep, in this process
//   bench_gui --memory-commands N / --memory-boxes N
//                              peak resident memory of the two commands, or of two plain boxes
//                              given the same texts (each run in a fresh process)

#include "core/bands.h"
#include "core/line_filter.h"
#include "core/text_decode.h"
#include "core/text_lines.h"
#include "gui/application.h"
#include "gui/memo.h"
#include "platform/os_file.h"
#include "sweep.h"
#include "u_frmMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace quillorn;
using Clock = std::chrono::steady_clock;

using bench::AllBands;
using ResultText = TextSink;

// A sweep export with CR LF breaks, as instruments write them.
std::string MakeSweepFile(std::size_t lines) {
    return bench::MakeSweep(lines, "\r\n");
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double TimeIt(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    QCoreApplication::processEvents();
    return Seconds(Clock::now() - start);
}

// Peak resident set of this process, in MiB.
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
        std::getline(status, key);
    }
#endif
    return 0;
}

QString WriteSweep(const QTemporaryDir& dir, std::size_t lines) {
    const QString path = dir.filePath(QStringLiteral("sweep-%1.s1p").arg(lines));
    if (!QFile::exists(path)) {
        const std::string bytes = MakeSweepFile(lines);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
                static_cast<qint64>(bytes.size()))
            std::exit(2);
    }
    return path;
}

std::string ResultOf(const std::string& text) {
    const TextLines lines(text);
    ResultText result;
    SimplifyLines(lines, AllBands{}, result);
    return result.text;
}

int TimeCommands(std::size_t lines, int runs) {
    QTemporaryDir dir;
    const QString path = WriteSweep(dir, lines);
    const std::string file = os::ReadWholeFile(path.toStdString());
    TfrmMain form;
    form.show();

    std::vector<double> open, simplify, decode, filter, setSource, setResult;
    for (int r = 0; r < runs; ++r) {
        open.push_back(TimeIt([&] { form.LoadChosenFile(path); }));
        simplify.push_back(TimeIt([&] { form.SimplifyButton()->click(); }));

        std::string text, result;
        decode.push_back(
            TimeIt([&] { text = DecodeSourceText(os::ReadWholeFile(path.toStdString())); }));
        filter.push_back(TimeIt([&] { result = ResultOf(text); }));
        TMemo source, dest;
        setSource.push_back(TimeIt([&] { source.SetTextUtf8(text); }));
        setResult.push_back(TimeIt([&] { dest.SetTextUtf8(result); }));
        if (form.MemoDest()->TextUtf8() != result)
            return 3; // the window must give the same result as the core alone
    }
    const double o = Median(open), s = Median(simplify), d = Median(decode), f = Median(filter);
    const double ps = Median(setSource), pr = Median(setResult);
    std::printf("time %zu %.1f %.4f %.4f %.4f %.4f %.4f %.4f\n", lines,
                static_cast<double>(file.size()) / 1e6, o, s, d, f, ps, pr);
    return 0;
}

int MemoryCommands(std::size_t lines) {
    QTemporaryDir dir;
    const QString path = WriteSweep(dir, lines);
    const double before = PeakResidentMiB();
    TfrmMain form;
    form.show();
    form.LoadChosenFile(path);
    form.SimplifyButton()->click();
    QCoreApplication::processEvents();
    std::printf("memory %.1f %.1f\n", before, PeakResidentMiB());
    return 0;
}

int MemoryBoxes(std::size_t lines) {
    QTemporaryDir dir;
    const QString path = WriteSweep(dir, lines);
    // The texts are made before the baseline so that only the boxes count.
    std::string text = DecodeSourceText(os::ReadWholeFile(path.toStdString()));
    std::string result = ResultOf(text);
    const double before = PeakResidentMiB();
    TMemo source, dest;
    source.SetTextUtf8(text);
    dest.SetTextUtf8(result);
    source.show();
    dest.show();
    QCoreApplication::processEvents();
    std::printf("memory %.1f %.1f\n", before, PeakResidentMiB());
    return 0;
}

// Runs this program again with `args` and returns the numbers of its last output line.
std::vector<double> Child(const QStringList& args) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "bench_gui %s failed (%d)\n", args.join(' ').toUtf8().constData(),
                     p.exitCode());
        std::exit(1);
    }
    std::istringstream out(p.readAllStandardOutput().trimmed().split('\n').last().toStdString());
    std::string tag;
    out >> tag;
    std::vector<double> numbers;
    for (double x; out >> x;)
        numbers.push_back(x);
    return numbers;
}

int Driver() {
    struct Row {
        std::size_t lines;
        double open, simplify, decode, filter, setSource, setResult, memCommands, memBoxes;
    };
    std::vector<Row> rows;
    for (const std::size_t lines : {std::size_t{100000}, std::size_t{1000000}}) {
        const QString n = QString::number(lines);
        const auto t = Child({"--time", n, lines > 100000 ? "3" : "7"});
        const auto mc = Child({"--memory-commands", n});
        const auto mb = Child({"--memory-boxes", n});
        rows.push_back({lines, t[2], t[3], t[4], t[5], t[6], t[7], mc[1], mb[1]});
        const Row& r = rows.back();
        std::printf("%zu lines (%.1f MB), all bands ticked, median of %s runs\n", lines, t[1],
                    lines > 100000 ? "3" : "7");
        std::printf("  Open src   %8.1f ms   decode + one setPlainText %8.1f ms   ratio %.2f "
                    "(target <= 1.5)\n",
                    r.open * 1e3, (r.decode + r.setSource) * 1e3,
                    r.open / (r.decode + r.setSource));
        std::printf(
            "  Simplify   %8.1f ms   SimplifyLines + one setPlainText %8.1f ms   ratio %.2f "
            "(target <= 1.5)\n",
            r.simplify * 1e3, (r.filter + r.setResult) * 1e3,
            r.simplify / (r.filter + r.setResult));
        std::printf("  core alone: decode %.1f ms + SimplifyLines %.1f ms = %.1f%% of the two "
                    "commands (target < 10%%)\n",
                    r.decode * 1e3, r.filter * 1e3,
                    100.0 * (r.decode + r.filter) / (r.open + r.simplify));
        std::printf("  peak memory: commands %.0f MiB, two plain boxes with the same texts %.0f "
                    "MiB, ratio %.2f (target <= 1.3)\n",
                    r.memCommands, r.memBoxes, r.memCommands / r.memBoxes);
    }
    const Row& a = rows[0];
    const Row& b = rows[1];
    std::printf("10x the lines: Open src %.2fx, Simplify %.2fx the time (target <= 11x); the "
                "boxes alone: setPlainText of the source %.2fx, of the result %.2fx\n",
                b.open / a.open, b.simplify / a.simplify, b.setSource / a.setSource,
                b.setResult / a.setResult);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() >= 2) {
        const std::size_t lines = args[1].toULongLong();
        if (args[0] == "--time")
            return TimeCommands(lines, args.size() > 2 ? args[2].toInt() : 5);
        if (args[0] == "--memory-commands")
            return MemoryCommands(lines);
        if (args[0] == "--memory-boxes")
            return MemoryBoxes(lines);
    }
    return Driver();
}
