// The two commands through the real window (offscreen), each figure beside its target: what the
// window adds to the core's own work, the whole way from the dialog's OK to the clipboard beside
// mawk running the same filter, peak memory, first paints, and typing and scrolling in a
// 3,000,000-line text.
//
//   bench_gui                        runs everything below in fresh processes and prints the table
//   bench_gui --commands FILE RUNS [--reuse]
//                                    Open src, Simplify and both together, beside the core alone;
//                                    every step on fresh pages, or reusing the heap
//   bench_gui --long FILE RUNS       the same for a file with one enormous line
//   bench_gui --edit FILE            typing, deleting and scrolling in the file's text
//   bench_gui --memory FILE          peak resident memory after opening and simplifying FILE
//   bench_gui --memory-empty         peak resident memory of the window alone, shown
//   ... --accessible                 any of the above with assistive technology listening
//
// Every child prints "name value" lines; the driver reads them back. Every timed step ends with
// the boxes painted synchronously, as the user would see them.

#include "core/bands.h"
#include "core/line_filter.h"
#include "core/text_decode.h"
#include "gui/application.h"
#include "gui/memo.h"
#include "oracles/text_lines.h"
#include "platform/os_file.h"
#include "support/crlf_bytes.h"
#include "sweep.h"
#include "u_frmMain.h"

#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quillorn;
using Clock = std::chrono::steady_clock;
using bench::AllBands;

constexpr std::size_t SmallSweep = 100000;
constexpr std::size_t LargeSweep = 1000000;
constexpr std::size_t HugeSweep = 3000000; // about 104 MB with CR LF breaks
constexpr std::size_t LongLineBytes = 10000000;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Whether every timed step starts on fresh pages, as the first command of a fresh program does:
// freed memory goes back to the system first. Otherwise steps reuse what the allocator kept from
// the step before, as commands repeated in a running program do. Where fresh pages are slow to
// fault in (several ms per MB on the CI-sized machines) this decides more than anything else
// what a step costs, so the commands are measured both ways.
bool freshPages = true;

void ReleaseFreeMemory() {
#if defined(__GLIBC__)
    if (freshPages)
        malloc_trim(0);
#endif
}

// One timed step, started on fresh pages.
double TimeIt(const std::function<void()>& work) {
    ReleaseFreeMemory();
    const auto start = Clock::now();
    work();
    return Seconds(Clock::now() - start);
}

struct Spread {
    double median = 0, worst = 0;
    std::size_t over = 0;
};

Spread SpreadOf(std::vector<double> v, double limit) {
    std::sort(v.begin(), v.end());
    Spread s;
    s.median = v[v.size() / 2];
    s.worst = v.back();
    s.over = static_cast<std::size_t>(
        std::count_if(v.begin(), v.end(), [limit](double x) { return x > limit; }));
    return s;
}

double Median(std::vector<double> v) {
    return SpreadOf(std::move(v), 0).median;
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

QByteArray ClipboardBytes() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return mime ? mime->data(QStringLiteral("text/plain")) : QByteArray();
}

void Print(const char* name, double value) {
    std::printf("%s %.6f\n", name, value);
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench_gui: %s\n", what);
    std::fflush(stderr);
    std::exit(3);
}

// Whether assistive technology listens, as a screen reader does when it runs.
bool accessible = false;

// The window as the program shows it, empty and painted once.
struct Window {
    TfrmMain form;
    Window() {
        // Switched on once the boxes watch for it, as when a screen reader starts.
        if (accessible)
            QAccessible::setActive(true);
        form.show();
        QCoreApplication::processEvents();
        form.repaint();
    }
    void Empty() {
        form.MemoSource()->Clear();
        form.MemoDest()->Clear();
        QGuiApplication::clipboard()->clear();
        QCoreApplication::processEvents();
        form.repaint();
    }
    // What the user waits for after a command: both boxes painted at once, then the pending
    // events handled as the event loop would (the button, the cursor, the window's flush).
    void Paint() {
        form.MemoSource()->viewport()->repaint();
        form.MemoDest()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    // The whole window painted again, for comparison.
    void PaintAll() {
        form.repaint();
        QCoreApplication::processEvents();
    }
};

// Counts the paint events a widget gets, so that a timed paint is known to have happened.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// SetTextUtf8 and the first synchronous paint after it, timed apart; the box starts empty.
void TimeFill(TMemo* box, const std::string& text, std::vector<double>& set,
              std::vector<double>& paint) {
    box->Clear();
    box->viewport()->repaint();
    std::string copy = text;
    const PaintCounter painted(box->viewport());
    set.push_back(TimeIt([&] { box->SetTextUtf8(std::move(copy)); }));
    paint.push_back(TimeIt([&] { box->viewport()->repaint(); }));
    if (painted.count != 1)
        Fail("the box was not painted exactly once");
}

// Both boxes filled from empty with the window's two texts, each fill and its first paint timed.
struct BoxFills {
    std::vector<double> setSource, paintSource, setResult, paintResult;

    void Time(TfrmMain& form, const std::string& text, const std::string& result, bool kept) {
        std::vector<double> set, paint;
        TimeFill(form.MemoSource(), text, set, paint);
        TimeFill(form.MemoDest(), result, set, paint);
        if (!kept)
            return;
        setSource.push_back(set[0]);
        paintSource.push_back(paint[0]);
        setResult.push_back(set[1]);
        paintResult.push_back(paint[1]);
    }
    void PrintMedians() const {
        Print("set_source", Median(setSource));
        Print("paint_source", Median(paintSource));
        Print("set_result", Median(setResult));
        Print("paint_result", Median(paintResult));
    }
};

int Commands(const QString& path, int runs) {
    Window w;
    TfrmMain& form = w.form;
    std::vector<double> open, simplify, both, read, decode, filter, click, windowPaint;
    BoxFills fills;
    // Run 0 only warms up (caches, fonts, the allocator's free lists). Each core-alone step runs
    // just before the window's matching step, so that both meet the allocator in the same state.
    for (int r = 0; r <= runs; ++r) {
        const auto keep = [r](std::vector<double>& into, double seconds) {
            if (r > 0)
                into.push_back(seconds);
        };
        w.Empty();
        {
            std::string bytes;
            keep(read, TimeIt([&] { bytes = os::ReadWholeFile(path.toStdString()); }));
        }
        std::string text;
        keep(decode,
             TimeIt([&] { text = DecodeSourceText(os::ReadWholeFile(path.toStdString())); }));
        keep(open, TimeIt([&] {
                 form.LoadChosenFile(path);
                 w.Paint();
             }));
        TextSink result;
        QByteArray clipboard;
        keep(filter, TimeIt([&] {
                 SimplifyLines(form.MemoSource()->Lines(), AllBands{}, result);
                 clipboard = CrLfBytes(result.text);
             }));
        keep(simplify, TimeIt([&] {
                 form.SimplifyButton()->click();
                 w.Paint();
             }));
        if (form.MemoSource()->TextUtf8() != text || form.MemoDest()->TextUtf8() != result.text ||
            ClipboardBytes() != clipboard)
            Fail("the window and the core alone disagree");
        // The fixed cost in both commands: painting the whole window once more.
        keep(windowPaint, TimeIt([&] { w.PaintAll(); }));

        w.Empty();
        keep(both, TimeIt([&] {
                 form.LoadChosenFile(path);
                 w.Paint();
                 form.SimplifyButton()->click();
                 w.Paint();
             }));
        if (ClipboardBytes() != clipboard)
            Fail("the clipboard is not the filter's result");
        // Simplify's click on its own, without the paint and the events after it.
        form.MemoDest()->Clear();
        w.Paint();
        keep(click, TimeIt([&] { form.SimplifyButton()->click(); }));
        w.Paint();

        w.Empty();
        fills.Time(form, text, result.text, r > 0);
    }
    Print("open", Median(open));
    Print("simplify", Median(simplify));
    Print("both", Median(both));
    Print("read", Median(read));
    Print("decode", Median(decode));
    Print("filter", Median(filter));
    Print("click", Median(click));
    Print("window_paint", Median(windowPaint));
    fills.PrintMedians();
    return 0;
}

int LongLine(const QString& path, int runs) {
    Window w;
    TfrmMain& form = w.form;
    std::vector<double> open, simplify, both;
    BoxFills fills;
    bool failed = false;
    std::size_t messageBytes = 0;
    // A bad line ends the command with the conversion error; the error box is left out.
    const auto simplifyCatching = [&] {
        try {
            form.btnSimplifyClick();
        } catch (const std::exception& e) {
            failed = true;
            messageBytes = std::strlen(e.what());
        }
        w.Paint();
    };
    for (int r = 0; r <= runs; ++r) { // run 0 only warms up
        const auto keep = [r](std::vector<double>& into, double seconds) {
            if (r > 0)
                into.push_back(seconds);
        };
        w.Empty();
        keep(open, TimeIt([&] {
                 form.LoadChosenFile(path);
                 w.Paint();
             }));
        keep(simplify, TimeIt(simplifyCatching));
        const std::string text = form.MemoSource()->TextUtf8();
        const std::string result = form.MemoDest()->TextUtf8();
        w.Empty();
        keep(both, TimeIt([&] {
                 form.LoadChosenFile(path);
                 w.Paint();
                 simplifyCatching();
             }));
        w.Empty();
        fills.Time(form, text, result, r > 0);
    }
    Print("open", Median(open));
    Print("simplify", Median(simplify));
    Print("both", Median(both));
    Print("error", failed ? 1 : 0);
    Print("error_bytes", static_cast<double>(messageBytes));
    Print("result_bytes", static_cast<double>(form.MemoDest()->Buffer().Size()));
    fills.PrintMedians();
    return 0;
}

void SendKey(QWidget* to, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(to, &release);
}

int Edit(const QString& path) {
    constexpr int Positions = 300;
    freshPages = false; // a program that has been running a while
    Window w;
    w.form.LoadChosenFile(path);
    w.Paint();
    TMemo* box = w.form.MemoSource();
    w.form.activateWindow();
    box->setFocus();
    QCoreApplication::processEvents();
    std::mt19937_64 random(20261215);
    // For every edit, the key (the edit itself) and the paint after it, apart.
    std::vector<double> keyTimes, paintTimes, stillPaint;
    Print("lines", static_cast<double>(box->Buffer().BreakCount() + 1));

    // Caret placed and painted untimed; the key and the paint that shows it are timed.
    const auto editAt = [&](int key, const QString& text, std::vector<double>& times) {
        for (int i = 0; i < Positions; ++i) {
            const std::size_t size = box->Buffer().Size();
            const std::size_t pos = std::uniform_int_distribution<std::size_t>(1, size - 1)(random);
            box->SetSelection(pos, pos);
            box->viewport()->repaint();
            QCoreApplication::processEvents();
            // The same view painted again with nothing changed: what the edit's paint is up
            // against.
            stillPaint.push_back(TimeIt([&] { box->viewport()->repaint(); }));
            const std::size_t caret = box->CaretPosition();
            const double keyTime = TimeIt([&] { SendKey(box, key, Qt::NoModifier, text); });
            const double paintTime = TimeIt([&] { box->viewport()->repaint(); });
            times.push_back(keyTime + paintTime);
            keyTimes.push_back(keyTime);
            paintTimes.push_back(paintTime);
            const std::size_t expected = key == Qt::Key_A ? size + 1 : size - 1;
            if (box->Buffer().Size() != expected ||
                (key == Qt::Key_A && box->Buffer().At(caret) != 'a'))
                Fail("a key did not edit the text");
        }
    };
    std::vector<double> typing, backspace, del;
    editAt(Qt::Key_A, QStringLiteral("a"), typing);
    editAt(Qt::Key_Backspace, {}, backspace);
    editAt(Qt::Key_Delete, {}, del);

    QScrollBar* bar = box->verticalScrollBar();
    std::vector<double> scroll;
    for (int i = 0; i < Positions; ++i) {
        const int value = std::uniform_int_distribution<int>(0, bar->maximum())(random);
        const std::size_t before = box->View().FirstVisiblePosition();
        scroll.push_back(TimeIt([&] {
            bar->setValue(value);
            box->viewport()->repaint();
        }));
        if (value > 0 && value < bar->maximum() && box->View().FirstVisiblePosition() == before)
            Fail("the scroll bar did not move the view");
    }
    std::vector<double> endHome;
    for (int i = 0; i < 50; ++i) {
        endHome.push_back(TimeIt([&] {
            SendKey(box, Qt::Key_End, Qt::ControlModifier);
            box->viewport()->repaint();
        }));
        if (!box->View().LastRowVisible() || box->CaretPosition() != box->Buffer().Size())
            Fail("Ctrl+End did not reach the end");
        endHome.push_back(TimeIt([&] {
            SendKey(box, Qt::Key_Home, Qt::ControlModifier);
            box->viewport()->repaint();
        }));
        if (box->View().FirstVisiblePosition() != 0 || box->CaretPosition() != 0)
            Fail("Ctrl+Home did not reach the start");
    }
    const auto print = [](const char* name, const std::vector<double>& times, double limit) {
        const Spread s = SpreadOf(times, limit);
        std::printf("%s %.6f %.6f %zu %zu\n", name, s.median, s.worst, s.over, times.size());
    };
    print("typing", typing, 1e-3);
    print("backspace", backspace, 1e-3);
    print("delete", del, 1e-3);
    print("scroll", scroll, 16e-3);
    print("ctrl_end_home", endHome, 16e-3);
    print("edit_key", keyTimes, 1e-3);
    print("edit_paint", paintTimes, 1e-3);
    print("still_paint", stillPaint, 1e-3);
    return 0;
}

int Memory(const QString* path) {
    Window w;
    if (path != nullptr) {
        w.form.LoadChosenFile(*path);
        w.Paint();
        w.form.SimplifyButton()->click();
        w.Paint();
        if (ClipboardBytes().isEmpty())
            Fail("nothing on the clipboard");
    }
    Print("peak", PeakResidentMiB());
    return 0;
}

// ---- the driver ----------------------------------------------------------------------------

using Figures = std::map<std::string, std::vector<double>>;

// Runs this program again with `args` and reads back its "name value..." lines.
Figures Child(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "bench_gui %s failed (%d)\n", args.join(' ').toUtf8().constData(),
                     p.exitCode());
        std::exit(1);
    }
    Figures figures;
    std::istringstream out(p.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(out, line);) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        std::vector<double>& values = figures[name];
        for (double x; fields >> x;)
            values.push_back(x);
    }
    return figures;
}

double At(const Figures& f, const char* name, std::size_t i = 0) {
    const auto it = f.find(name);
    if (it == f.end() || it->second.size() <= i) {
        std::fprintf(stderr, "bench_gui: no figure %s\n", name);
        std::exit(1);
    }
    return it->second[i];
}

void WriteFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()))
        Fail("cannot write a sweep file");
}

// The clipboard bytes the program gives for a file, from the core alone.
QByteArray ExpectedClipboard(const QString& path) {
    const std::string text = DecodeSourceText(os::ReadWholeFile(path.toStdString()));
    const TextLines lines(text);
    TextSink result;
    SimplifyLines(lines, AllBands{}, result);
    return CrLfBytes(result.text);
}

// mawk running bench/filter.awk on the file: the median of three runs including the process
// start, or a negative figure when mawk is missing or gives other bytes than the program.
double MawkSeconds(const QString& path, const QString& output) {
    std::vector<double> times;
    for (int r = 0; r < 3; ++r) {
        QProcess p;
        p.setStandardOutputFile(output);
        const auto start = Clock::now();
        p.start(QStringLiteral("mawk"),
                {QStringLiteral("-f"), QStringLiteral(QUILLORN_FILTER_AWK), path});
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return -1;
        times.push_back(Seconds(Clock::now() - start));
    }
    QFile out(output);
    if (!out.open(QIODevice::ReadOnly) || out.readAll() != ExpectedClipboard(path))
        return -2;
    return Median(times);
}

// `cat FILE > /dev/null`: the median of five runs including the process start, negative when cat
// did not run.
double CatSeconds(const QString& path) {
    std::vector<double> times;
    for (int r = 0; r < 5; ++r) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        const auto start = Clock::now();
        p.start(QStringLiteral("cat"), {path});
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return -1;
        times.push_back(Seconds(Clock::now() - start));
    }
    return Median(times);
}

struct Table {
    void Row(const std::string& figure, const std::string& measured, const std::string& target,
             bool ok) {
        std::printf("%-46s %-52s %-22s %s\n", figure.c_str(), measured.c_str(), target.c_str(),
                    ok ? "ok" : "over");
    }
    void Info(const std::string& figure, const std::string& measured) {
        std::printf("%-46s %s\n", figure.c_str(), measured.c_str());
    }
};

std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

std::string Ms(double seconds) {
    return Format(seconds < 0.01 ? "%.2f ms" : "%.1f ms", seconds * 1e3);
}

// A sweep file and the figures of its children.
struct Sweep {
    std::size_t lines;
    QString path;
    double mb = 0;
    Figures commands; // every step on fresh pages
    Figures reused;   // steps reusing the heap the step before left
    int runs;
};

// The files the children open: three sweeps and two with one 10 MB line.
struct BenchFiles {
    std::vector<Sweep> sweeps;
    QString longData;   // the long line is a data line
    QString longHeader; // the long line stands where the first header line would
};

BenchFiles WriteFiles(const QTemporaryDir& dir) {
    BenchFiles files;
    for (const auto& [lines, runs] :
         {std::pair{SmallSweep, 7}, std::pair{LargeSweep, 5}, std::pair{HugeSweep, 3}}) {
        Sweep s{lines, dir.filePath(QStringLiteral("sweep-%1.s1p").arg(lines)), 0, {}, {}, runs};
        const std::string bytes = bench::MakeSweep(lines, "\r\n");
        s.mb = static_cast<double>(bytes.size()) / 1e6;
        WriteFile(s.path, bytes);
        files.sweeps.push_back(std::move(s));
    }
    std::string digits(LongLineBytes, '0');
    for (std::size_t i = 0; i < digits.size(); ++i)
        digits[i] = static_cast<char>('0' + (i + 1) % 10);
    files.longData = dir.filePath(QStringLiteral("long-data.s1p"));
    WriteFile(files.longData, "! comment\r\n# Hz S RI R 50\r\n" + digits + "\r\n");
    files.longHeader = dir.filePath(QStringLiteral("long-header.s1p"));
    // The long line first, then the usual second header line and a short sweep.
    const std::string sweep = bench::MakeSweep(1002, "\r\n");
    WriteFile(files.longHeader, digits + "\r\n" + sweep.substr(sweep.find("\r\n") + 2));
    return files;
}

void PrintHeading(const std::vector<Sweep>& sweeps) {
    std::printf("bench_gui: offscreen, through TfrmMain, all bands ticked; sweeps of bench/sweep.h "
                "with CR LF breaks:");
    for (const Sweep& s : sweeps)
        std::printf(" %zu lines = %.1f MB (median of %d runs);", s.lines, s.mb, s.runs);
    std::printf("\nevery timed step ends with both boxes painted synchronously and the pending "
                "events handled; \"fresh pages\": freed memory goes back to the system before "
                "each step, as in a program just started; \"reused heap\": steps reuse what the "
                "step before freed; mawk is run by bench_gui itself with bench/filter.awk, its "
                "output checked byte for byte against the clipboard text\n\n");
    std::fflush(stdout);
}

// Every figure the table shows, from the children and from cat and mawk run beside them.
struct Results {
    std::vector<Sweep> sweeps;
    Figures dataLine, headerLine, edit, accessible;
    double emptyPeak = 0;
    std::vector<double> peaks; // of the sweeps after the first
    double cat = 0;
    double accessiblePeak = 0;
    std::vector<double> mawk; // of the first two sweeps
};

Results Measure(BenchFiles files, const QString& awkOutput) {
    Results r;
    r.sweeps = std::move(files.sweeps);
    for (Sweep& s : r.sweeps) {
        s.commands = Child({"--commands", s.path, QString::number(s.runs)});
        s.reused = Child({"--commands", s.path, QString::number(s.runs), "--reuse"});
    }
    r.dataLine = Child({"--long", files.longData, "3"});
    r.headerLine = Child({"--long", files.longHeader, "3"});
    if (At(r.dataLine, "error") == 0 || At(r.headerLine, "error") != 0 ||
        At(r.headerLine, "result_bytes") < static_cast<double>(LongLineBytes))
        Fail("the long-line files did not give what they should");
    const std::vector<Sweep>& sweeps = r.sweeps;
    r.edit = Child({"--edit", sweeps[2].path});
    r.emptyPeak = At(Child({"--memory-empty"}), "peak");
    for (std::size_t i = 1; i < sweeps.size(); ++i)
        r.peaks.push_back(At(Child({"--memory", sweeps[i].path}), "peak"));
    r.cat = CatSeconds(sweeps[2].path);
    r.accessible = Child({"--commands", sweeps[2].path, "3", "--accessible"});
    r.accessiblePeak = At(Child({"--memory", sweeps[2].path, "--accessible"}), "peak");
    for (std::size_t i = 0; i < 2; ++i)
        r.mawk.push_back(MawkSeconds(sweeps[i].path, awkOutput));
    return r;
}

std::string SizeOf(const Sweep& s) {
    return s.lines == HugeSweep ? Format("%.0f MB", s.mb) : Format("%.0f lines", double(s.lines));
}

// Rows 1 to 5: the two commands against the core alone, mawk and their targets.
void CommandRows(const Results& r, Table& t) {
    const std::vector<Sweep>& sweeps = r.sweeps;
    const auto bothWays = [&](const Sweep& s, const auto& row) {
        row(s.commands, SizeOf(s) + ", fresh pages");
        row(s.reused, SizeOf(s) + ", reused heap");
    };
    for (const Sweep& s : sweeps)
        bothWays(s, [&](const Figures& f, const std::string& where) {
            const double open = At(f, "open"), decode = At(f, "decode");
            t.Row("1. Open src, " + where,
                  Ms(open) + " vs read + decode " + Ms(decode) + Format(" = %.2fx", open / decode),
                  "<= 1.5x", open <= 1.5 * decode);
        });
    for (const Sweep& s : sweeps)
        bothWays(s, [&](const Figures& f, const std::string& where) {
            const double simplify = At(f, "simplify"), filter = At(f, "filter");
            t.Row("2. Simplify, " + where,
                  Ms(simplify) + " vs filter + CR LF " + Ms(filter) +
                      Format(" = %.2fx", simplify / filter),
                  "<= 2x", simplify <= 2 * filter);
        });
    for (std::size_t i = 0; i < 2; ++i) {
        const double both = At(sweeps[i].commands, "both");
        const std::string name = "3. OK to clipboard vs mawk, " + SizeOf(sweeps[i]);
        const std::string reused = ", reused heap " + Ms(At(sweeps[i].reused, "both"));
        if (r.mawk[i] < 0)
            t.Row(name,
                  Ms(both) + reused +
                      (r.mawk[i] == -1 ? " (mawk did not run)" : " (mawk gave other bytes)"),
                  "faster than mawk", false);
        else
            t.Row(name,
                  Ms(both) + reused + " vs mawk " + Ms(r.mawk[i]) +
                      Format(" (%.1fx faster)", r.mawk[i] / both),
                  "faster than mawk", both < r.mawk[i]);
    }
    {
        const double both = At(sweeps[2].commands, "both");
        t.Row("4. 100 MB sweep opened and simplified",
              Ms(both) + " (reused heap " + Ms(At(sweeps[2].reused, "both")) + "), " +
                  SizeOf(sweeps[2]),
              "< 2 s", both < 2.0);
    }
    for (const auto& [name, f] :
         {std::pair{"5. 10 MB data line, open + simplify", &r.dataLine},
          std::pair{"5. 10 MB header line, open + simplify", &r.headerLine}}) {
        const double both = At(*f, "both");
        t.Row(name,
              Ms(both) + " (open " + Ms(At(*f, "open")) + ", simplify " + Ms(At(*f, "simplify")) +
                  (At(*f, "error") > 0 ? ", conversion error" : ", no error") +
                  Format(", result %.1f MB)", At(*f, "result_bytes") / 1e6),
              "< 0.5 s", both < 0.5);
    }
}

// Rows 6 and 7: peak memory and the first paint of each box.
void MemoryAndPaintRows(const Results& r, Table& t) {
    const std::vector<Sweep>& sweeps = r.sweeps;
    for (std::size_t i = 1; i < sweeps.size(); ++i) {
        const double limit = r.emptyPeak + 3 * sweeps[i].mb * 1e6 / (1 << 20);
        t.Row("6. Peak memory, " + SizeOf(sweeps[i]),
              Format("%.0f MiB (empty window %.0f MiB + %.2fx the file)", r.peaks[i - 1],
                     r.emptyPeak,
                     (r.peaks[i - 1] - r.emptyPeak) / (sweeps[i].mb * 1e6 / (1 << 20))),
              Format("<= %.0f MiB", limit), r.peaks[i - 1] <= limit);
    }
    const auto paintRow = [&](const std::string& what, const Figures& f, const char* set,
                              const char* paint) {
        const double p = At(f, paint);
        t.Row("7. First paint, " + what, "paint " + Ms(p) + " (SetTextUtf8 " + Ms(At(f, set)) + ")",
              "<= 50 ms", p <= 0.05);
    };
    for (const Sweep& s : sweeps) {
        paintRow("source " + SizeOf(s), s.commands, "set_source", "paint_source");
        paintRow("result of " + SizeOf(s), s.commands, "set_result", "paint_result");
    }
    paintRow("10 MB data line file", r.dataLine, "set_source", "paint_source");
    paintRow("10 MB header line file", r.headerLine, "set_source", "paint_source");
    paintRow("result of the 10 MB header line", r.headerLine, "set_result", "paint_result");
}

// Rows 8 and 9: typing, deleting and scrolling in the largest text.
void EditRows(const Results& r, Table& t) {
    const Figures& edit = r.edit;
    const auto spreadRow = [&](const std::string& name, const char* key, double limit) {
        const double median = At(edit, key, 0), worst = At(edit, key, 1);
        t.Row(name,
              Format("median %.3f ms, worst %.3f ms (%.0f of %.0f over)", median * 1e3, worst * 1e3,
                     At(edit, key, 2), At(edit, key, 3)),
              Format("<= %.0f ms", limit * 1e3), worst <= limit);
    };
    const std::string lines = Format("%.0f", At(edit, "lines"));
    spreadRow("8. Typing a character + paint, " + lines + " lines", "typing", 1e-3);
    spreadRow("8. Backspace + paint", "backspace", 1e-3);
    spreadRow("8. Delete + paint", "delete", 1e-3);
    t.Info("   the edits above, key and paint apart",
           Format("key: median %.3f ms, worst %.3f ms; paint: median %.3f ms, worst %.3f ms",
                  At(edit, "edit_key", 0) * 1e3, At(edit, "edit_key", 1) * 1e3,
                  At(edit, "edit_paint", 0) * 1e3, At(edit, "edit_paint", 1) * 1e3) +
               Format("; the same view painted again unchanged: median %.3f ms",
                      At(edit, "still_paint", 0) * 1e3));
    spreadRow("9. Scroll bar to a random value + paint", "scroll", 16e-3);
    spreadRow("9. Ctrl+End / Ctrl+Home + paint", "ctrl_end_home", 16e-3);
}

// Where the commands' time goes, and row 10: how it grows with the file.
void BreakdownRows(const Results& r, Table& t) {
    const std::vector<Sweep>& sweeps = r.sweeps;
    for (const Sweep& s : sweeps)
        t.Info("   where the time goes, " + SizeOf(s),
               "read " + Ms(At(s.commands, "read")) + ", read + decode " +
                   Ms(At(s.commands, "decode")) + ", SetTextUtf8 of the source " +
                   Ms(At(s.commands, "set_source")) + ", of the result " +
                   Ms(At(s.commands, "set_result")) + ", whole window repaint " +
                   Ms(At(s.commands, "window_paint")) + "; Simplify's click alone " +
                   Ms(At(s.commands, "click")) + " (reused heap " + Ms(At(s.reused, "click")) +
                   ")");
    for (const auto& [how, of] :
         {std::pair{"fresh pages", &Sweep::commands}, std::pair{"reused heap", &Sweep::reused}}) {
        const Figures& a = sweeps[0].*of;
        const Figures& b = sweeps[1].*of;
        t.Info(std::string("10. 10x the lines (100,000 -> 1,000,000), ") + how,
               Format("Open src %.1fx, Simplify %.1fx; read + decode %.1fx, filter + CR LF %.1fx",
                      At(b, "open") / At(a, "open"), At(b, "simplify") / At(a, "simplify"),
                      At(b, "decode") / At(a, "decode"), At(b, "filter") / At(a, "filter")));
    }
}

// Rows 11 and 12: reading against cat, and the cost of assistive technology listening.
void ReadAndAccessibilityRows(const Results& r, Table& t) {
    const std::vector<Sweep>& sweeps = r.sweeps;
    {
        const Figures& f = sweeps[2].commands;
        const double readDecode = At(f, "decode");
        t.Row("11. Read + decode vs cat, " + SizeOf(sweeps[2]),
              r.cat < 0 ? std::string("cat did not run")
                        : Ms(readDecode) + " (read " + Ms(At(f, "read")) + ", reused heap " +
                              Ms(At(sweeps[2].reused, "decode")) + ") vs cat " + Ms(r.cat) +
                              Format(" = %.2fx", readDecode / r.cat),
              "<= 2x", r.cat > 0 && readDecode <= 2 * r.cat);
    }
    const double on = At(r.accessible, "both"), off = At(sweeps[2].commands, "both");
    t.Row("12. Accessibility on, open + simplify, " + SizeOf(sweeps[2]),
          Ms(on) + " vs off " + Ms(off) + Format(" = %.2fx", on / off), "<= 1.2x", on <= 1.2 * off);
    const double offPeak = r.peaks.back();
    t.Row("12. Accessibility on, peak memory, " + SizeOf(sweeps[2]),
          Format("%.0f MiB vs off %.0f MiB = %.2fx", r.accessiblePeak, offPeak,
                 r.accessiblePeak / offPeak),
          "<= 1.1x", r.accessiblePeak <= 1.1 * offPeak);
}

int Driver() {
    QTemporaryDir dir;
    if (!dir.isValid())
        Fail("no temporary folder");
    BenchFiles files = WriteFiles(dir);
    PrintHeading(files.sweeps);
    const Results results = Measure(std::move(files), dir.filePath(QStringLiteral("awk.txt")));
    Table t;
    std::printf("%-46s %-52s %-22s %s\n", "figure", "measured", "target", "");
    CommandRows(results, t);
    MemoryAndPaintRows(results, t);
    EditRows(results, t);
    BreakdownRows(results, t);
    ReadAndAccessibilityRows(results, t);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    // As when a screen reader listens: the boxes then send their text events.
    accessible = args.removeAll(QStringLiteral("--accessible")) > 0;
    if (args.size() == 1 && args[0] == "--memory-empty")
        return Memory(nullptr);
    if (args.size() > 3 && args[3] == "--reuse")
        freshPages = false;
    if (args.size() >= 2) {
        const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
        if (args[0] == "--commands")
            return Commands(args[1], runs);
        if (args[0] == "--long")
            return LongLine(args[1], runs);
        if (args[0] == "--edit")
            return Edit(args[1]);
        if (args[0] == "--memory")
            return Memory(&args[1]);
    }
    if (!args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_gui [--commands FILE RUNS [--reuse] | --long FILE RUNS "
                             "[--reuse] | --edit "
                             "FILE | --memory FILE | --memory-empty] [--accessible]\n");
        return 2;
    }
    return Driver();
}
