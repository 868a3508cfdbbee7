// The commands' modes: Open src and Simplify through the window, each beside the core's own work
// on the same file.

#include "bench_gui/modes.h"
#include "bench_gui/window.h"
#include "core/bands.h"
#include "core/line_filter.h"
#include "core/text_decode.h"
#include "core/text_sink.h"
#include "gui/memo.h"
#include "platform/os_file.h"
#include "shared/child.h"
#include "shared/timing.h"
#include "support/crlf_bytes.h"
#include "sweep.h"

#include <QPushButton>

#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace quillorn::bench {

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

} // namespace quillorn::bench
