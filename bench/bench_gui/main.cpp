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
// Every child prints "name value" lines; the driver reads them back (bench/shared/child.h). Every
// timed step ends with the boxes painted synchronously, as the user would see them. One file a
// mode: commands.cpp, edit.cpp, memory.cpp; driver.cpp runs them and prints the table.

#include "bench_gui/modes.h"
#include "bench_gui/window.h"
#include "gui/application.h"
#include "shared/timing.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    using namespace quillorn;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::programName = "bench_gui";
    TApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    // As when a screen reader listens: the boxes then send their text events.
    bench::accessible = args.removeAll(QStringLiteral("--accessible")) > 0;
    if (args.size() == 1 && args[0] == "--memory-empty")
        return bench::Memory(nullptr);
    if (args.size() > 3 && args[3] == "--reuse")
        bench::freshPages = false;
    if (args.size() >= 2) {
        const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
        if (args[0] == "--commands")
            return bench::Commands(args[1], runs);
        if (args[0] == "--long")
            return bench::LongLine(args[1], runs);
        if (args[0] == "--edit")
            return bench::Edit(args[1]);
        if (args[0] == "--memory")
            return bench::Memory(&args[1]);
    }
    if (!args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_gui [--commands FILE RUNS [--reuse] | --long FILE RUNS "
                             "[--reuse] | --edit "
                             "FILE | --memory FILE | --memory-empty] [--accessible]\n");
        return 2;
    }
    return bench::Driver();
}
