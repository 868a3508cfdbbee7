// Simplify's result handed to another program through a real X server: from the click on
// Simplify until a second process (xclip -o) has read the whole clipboard, beside the core's own
// work (filter + CR LF) and the floor, the same bytes handed from one plain X client to another
// (xclip -i to xclip -o). Both hand-overs include the reader's process start.
//
//   bench_clipboard                     starts a private Xvfb, runs the modes below in fresh
//                                       processes on it and prints the table
//   bench_clipboard --window FILE RUNS DIR
//                                       on the display in $DISPLAY: the real window opens FILE,
//                                       then RUNS clicks on Simplify (after one to warm up), each
//                                       read back whole by xclip -o into DIR/read.txt and checked
//                                       byte for byte against the core's result, which it leaves
//                                       in DIR/expected.txt
//
// With a screen reader's bus listening, the driver runs the window under dbus-run-session and
// bench/atspi_listen.py (python3-pyatspi), which listens for the boxes' text events; without
// them that row says so.
//
// Every child prints "name value" lines; the driver reads them back (bench/shared/child.h).

#include "core/line_filter.h"
#include "core/text_sink.h"
#include "gui/application.h"
#include "gui/memo.h"
#include "shared/child.h"
#include "shared/table.h"
#include "shared/timing.h"
#include "support/crlf_bytes.h"
#include "sweep.h"
#include "u_frmMain.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace quillorn::bench {
namespace {

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(("cannot read " + path.toStdString()).c_str());
    return file.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        Fail(("cannot write " + path.toStdString()).c_str());
}

// Another program reading the whole clipboard as UTF-8 into `into`, started now.
void StartReader(QProcess& reader, const QString& into) {
    reader.setStandardOutputFile(into);
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(QStringLiteral("xclip"),
                 {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
}

bool EndedWell(const QProcess& p) {
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
           p.error() == QProcess::UnknownError;
}

// ---- the child: the real window on the X server ----------------------------------------------

int Window(const QString& path, int runs, const QString& dir) {
    TfrmMain form;
    form.show();
    while (form.windowHandle() == nullptr || !form.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    form.LoadChosenFile(path);
    QCoreApplication::processEvents();

    const QString readInto = dir + QStringLiteral("/read.txt");
    std::vector<double> click, handover, filter;
    QByteArray expected;
    for (int r = 0; r <= runs; ++r) { // run 0 only warms up
        // Another owner in between, so that every click takes the clipboard over afresh.
        QGuiApplication::clipboard()->clear();
        QCoreApplication::processEvents();
        // The core alone: the filter over the box's lines and the one-pass CR LF copy.
        const double core = TimeIt([&] {
            TextSink result;
            SimplifyLines(form.MemoSource()->Lines(), AllBands{}, result);
            expected = CrLfBytes(result.text);
        });

        ReleaseFreeMemory();
        const auto start = Clock::now();
        form.SimplifyButton()->click();
        const double clicked = Seconds(Clock::now() - start);
        // The event loop serves the reader, as the program's own does.
        QProcess reader;
        QEventLoop loop;
        QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&reader, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        StartReader(reader, readInto);
        if (reader.state() != QProcess::NotRunning)
            loop.exec();
        const double read = Seconds(Clock::now() - start);
        if (!EndedWell(reader))
            Fail("xclip -o did not read the clipboard");
        if (ReadFile(readInto) != expected)
            Fail("the clipboard another program read is not the filter's result");
        if (r > 0) {
            click.push_back(clicked);
            handover.push_back(read);
            filter.push_back(core);
        }
    }
    WriteFile(dir + QStringLiteral("/expected.txt"), expected);
    Print("click", Median(click));
    Print("handover", Median(handover));
    Print("filter", Median(filter));
    Print("result_bytes", static_cast<double>(expected.size()));
    return 0;
}

// ---- the driver ----------------------------------------------------------------------------

// A private X server on a free display, with no window manager, for as long as it lives.
class PrivateXServer {
public:
    PrivateXServer() {
        // -displayfd: the server picks a free display and writes its number once it takes
        // clients.
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray said;
        while (!said.contains('\n') && server_.waitForReadyRead(10000))
            said += server_.readAllStandardOutput();
        bool ok = false;
        const int number = said.trimmed().toInt(&ok);
        if (!ok)
            Fail("Xvfb did not start");
        display_ = QStringLiteral(":%1").arg(number);
    }
    ~PrivateXServer() {
        server_.terminate();
        server_.waitForFinished(5000);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const QString& Display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

// The floor: the file's bytes put on the clipboard by xclip -i and read back whole by xclip -o,
// the median of `runs` reads after one to warm up; negative when xclip failed.
double FloorSeconds(const QString& file, int runs, const QString& readInto) {
    const QByteArray bytes = ReadFile(file);
    QProcess owner;
    owner.start(QStringLiteral("xclip"),
                {QStringLiteral("-i"), QStringLiteral("-quiet"), QStringLiteral("-selection"),
                 QStringLiteral("clipboard"), file});
    if (!owner.waitForStarted(10000))
        return -1;
    // Owned once another program sees what it offers.
    bool owned = false;
    for (int i = 0; i < 500 && !owned; ++i) {
        QProcess probe;
        probe.start(QStringLiteral("xclip"),
                    {QStringLiteral("-o"), QStringLiteral("-selection"),
                     QStringLiteral("clipboard"), QStringLiteral("-t"), QStringLiteral("TARGETS")});
        probe.waitForFinished(10000);
        owned = EndedWell(probe) && probe.readAllStandardOutput().contains("UTF8_STRING");
    }
    std::vector<double> times;
    for (int r = 0; owned && r <= runs; ++r) {
        QProcess reader;
        const auto start = Clock::now();
        StartReader(reader, readInto);
        reader.waitForFinished(-1);
        const double seconds = Seconds(Clock::now() - start);
        owned = EndedWell(reader) && ReadFile(readInto) == bytes;
        if (r > 0)
            times.push_back(seconds);
    }
    owner.kill();
    owner.waitForFinished(5000);
    return owned ? Median(times) : -1;
}

// The launcher that runs a child with a screen reader's bus listening, or nothing when a part
// of it is missing.
QStringList ListeningLauncher() {
    const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString python =
        QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
    if (session.isEmpty() || python.isEmpty() || !probe.waitForFinished(30000) || !EndedWell(probe))
        return {};
    return {session, QStringLiteral("--"), python, QStringLiteral(QUILLORN_ATSPI_LISTEN)};
}

struct Sweep {
    std::size_t lines;
    int runs;
    QString path;
};

std::string SizeOf(const Sweep& s) {
    return Format("%.0f lines", static_cast<double>(s.lines));
}

// The hand-over beside filter + CR LF and the floor.
void HandOverRow(const Table& t, const std::string& name, const Figures& f, double floor) {
    const double handover = At(f, "handover"), filter = At(f, "filter");
    const std::string target = "<= 1.2x filter + CR LF + floor";
    if (floor < 0) {
        t.Row(name, "the floor's xclip failed", target, false);
        return;
    }
    t.Row(name,
          Ms(handover) + " (click " + Ms(At(f, "click")) + ") vs filter + CR LF " + Ms(filter) +
              " + floor " + Ms(floor) +
              Format(" = %.2fx; %.1f MB", handover / (filter + floor), At(f, "result_bytes") / 1e6),
          target, handover <= 1.2 * (filter + floor));
}

int Driver() {
    for (const char* tool : {"Xvfb", "xclip"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            Fail((std::string(tool) + " is not installed").c_str());
    QTemporaryDir dir;
    if (!dir.isValid())
        Fail("no temporary folder");
    std::vector<Sweep> sweeps{{100000, 9, {}}, {1000000, 7, {}}, {3000000, 5, {}}};
    for (Sweep& s : sweeps) {
        s.path = dir.filePath(QStringLiteral("sweep-%1.s1p").arg(s.lines));
        WriteFile(s.path, QByteArray::fromStdString(MakeSweep(s.lines, "\r\n")));
    }

    // The children show their windows on a server of their own, and find no screen reader's bus
    // unless they are given one.
    const PrivateXServer x;
    qputenv("DISPLAY", x.Display().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    std::printf("bench_clipboard: Xvfb %s, the real window on xcb, all bands ticked; sweeps of "
                "bench/sweep.h with CR LF breaks; medians after a warm-up run; each hand-over "
                "runs from the click until xclip -o (UTF8_STRING), started then, has read the "
                "whole clipboard, its start included, and is checked byte for byte\n\n",
                x.Display().toUtf8().constData());
    const Table t(44, 86, 32);
    t.Heading();
    std::fflush(stdout);
    const QString expected = dir.filePath(QStringLiteral("expected.txt"));
    const QString readInto = dir.filePath(QStringLiteral("read.txt"));
    for (const Sweep& s : sweeps) {
        const Figures f = Child({"--window", s.path, QString::number(s.runs), dir.path()});
        HandOverRow(t, "Simplify to another program, " + SizeOf(s), f,
                    FloorSeconds(expected, s.runs, readInto));
        std::fflush(stdout);
    }
    const Sweep& largest = sweeps.back();
    const std::string listening = "Screen reader's bus listening, " + SizeOf(largest);
    const QStringList launcher = ListeningLauncher();
    if (launcher.isEmpty()) {
        t.Info(listening, "not run: it needs dbus-run-session and python3-pyatspi");
        return 0;
    }
    const Figures f =
        Child({"--window", largest.path, QString::number(largest.runs), dir.path()}, launcher);
    HandOverRow(t, listening, f, FloorSeconds(expected, largest.runs, readInto));
    t.Info(
        "   what the listener heard",
        Format("%.0f text changes, %.0f selection changes, %.0f caret moves",
               f.count("heard_text_changed") ? At(f, "heard_text_changed") : 0,
               f.count("heard_text_selection_changed") ? At(f, "heard_text_selection_changed") : 0,
               f.count("heard_text_caret_moved") ? At(f, "heard_text_caret_moved") : 0));
    return 0;
}

} // namespace
} // namespace quillorn::bench

int main(int argc, char** argv) {
    using namespace quillorn;
    bench::programName = "bench_clipboard";
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.size() == 4 && args[0] == QStringLiteral("--window")) {
        TApplication app(argc, argv);
        return bench::Window(args[1], std::max(1, args[2].toInt()), args[3]);
    }
    if (!args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_clipboard [--window FILE RUNS DIR]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    return bench::Driver();
}
