// The driver: writes the files, runs every mode in fresh processes, runs cat and mawk beside
// them, and prints the table.

#include "bench_gui/modes.h"
#include "core/line_filter.h"
#include "core/text_decode.h"
#include "core/text_sink.h"
#include "oracles/text_lines.h"
#include "platform/os_file.h"
#include "shared/child.h"
#include "shared/table.h"
#include "shared/timing.h"
#include "support/crlf_bytes.h"
#include "sweep.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace quillorn::bench {
namespace {

// BreakdownRows divides the second sweep's figures by the first's, and its row title spells out
// 100,000 -> 1,000,000. Changing either count therefore means changing that title and what counts
// as good growth.
constexpr std::size_t SmallSweep = 100000;
constexpr std::size_t LargeSweep = 1000000;
// SizeOf compares against this count to label the sweep by megabytes instead of lines, and the
// title of row 4 calls it the 100 MB sweep.
constexpr std::size_t HugeSweep = 3000000; // about 104 MB with CR LF breaks
// The length of the long line without its break. Measure also uses it as the least result size it
// accepts from the long header file.
constexpr std::size_t LongLineBytes = 10000000;

// A short write counts as a failure just like a failed open, since figures taken on a truncated
// file would mean nothing.
void WriteFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()))
        Fail("cannot write a sweep file");
}

// The clipboard bytes the program gives for a file, from the core alone.
QByteArray ExpectedClipboard(const QString& path) {
    // The steps mirror the window's path, decode, filter with all bands, then CR LF breaks, so
    // mawk's output can be compared byte for byte with what Simplify puts on the clipboard.
    const std::string text = DecodeSourceText(os::ReadWholeFile(path.toStdString()));
    const TextLines lines(text);
    TextSink result;
    SimplifyLines(lines, AllBands{}, result);
    return CrLfBytes(result.text);
}

// mawk running bench/filter.awk on the file: the median of three runs including the process
// start, or a negative figure when mawk is missing or gives other bytes than the program.
double MawkSeconds(const QString& path, const QString& output) {
    // The two failures keep separate codes, -1 when a run did not start or end normally with exit
    // code 0, and -2 when the bytes differ. CommandRows picks its wording by them, so they must
    // stay distinct and negative.
    std::vector<double> times;
    for (int r = 0; r < 3; ++r) {
        QProcess p;
        // mawk writes straight to the file, so no time goes into passing its output through a pipe
        // to this process. Each start truncates the file, which leaves the last run's bytes for
        // the comparison below.
        p.setStandardOutputFile(output);
        const auto start = Clock::now();
        p.start(QStringLiteral("mawk"),
                {QStringLiteral("-f"), QStringLiteral(QUILLORN_FILTER_AWK), path});
        // The -1 means no time limit, so the wait returns false when the process could not start,
        // not because a large file took long.
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return -1;
        times.push_back(Seconds(Clock::now() - start));
    }
    // The comparison runs after the last clock reading, so neither reading the output back nor the
    // core's own filtering counts towards mawk's time.
    QFile out(output);
    if (!out.open(QIODevice::ReadOnly) || out.readAll() != ExpectedClipboard(path))
        return -2;
    return Median(times);
}

// A sweep file and the figures of its children.
struct Sweep {
    // WriteFiles fills this struct by position, so a member added or moved here must be matched in
    // its initializer.
    std::size_t lines;
    QString path;
    // Millions of bytes, not MiB. MemoryAndPaintRows converts it before setting it against the
    // peaks.
    double mb = 0;
    Figures commands; // every step on fresh pages
    Figures reused;   // steps reusing the heap the step before left
    // Timed rounds asked of each child. Commands makes one more round than this and drops its
    // first, so 7 here means eight rounds and a median of seven.
    int runs;
};

// The files the children open: three sweeps and two with one 10 MB line.
struct BenchFiles {
    // Smallest first. The later functions pick sweeps by index, with 0 and 1 for mawk and the
    // growth row and 2 for the largest.
    std::vector<Sweep> sweeps;
    QString longData;   // the long line is a data line
    QString longHeader; // the long line stands where the first header line would
};

BenchFiles WriteFiles(const QTemporaryDir& dir) {
    BenchFiles files;
    // Larger files get fewer rounds, which keeps the whole run bearable. The counts are odd, so
    // each median is a middle value that was really measured.
    for (const auto& [lines, runs] :
         {std::pair{SmallSweep, 7}, std::pair{LargeSweep, 5}, std::pair{HugeSweep, 3}}) {
        Sweep s{lines, dir.filePath(QStringLiteral("sweep-%1.s1p").arg(lines)), 0, {}, {}, runs};
        const std::string bytes = MakeSweep(lines, "\r\n");
        s.mb = static_cast<double>(bytes.size()) / 1e6;
        WriteFile(s.path, bytes);
        files.sweeps.push_back(std::move(s));
    }
    // The loop turns the zeros into 1234567890 repeated: index 0 gives 1, index 8 gives 9 and
    // index 9 gives 0. The line is one unbroken run of digits.
    std::string digits(LongLineBytes, '0');
    for (std::size_t i = 0; i < digits.size(); ++i)
        digits[i] = static_cast<char>('0' + (i + 1) % 10);
    files.longData = dir.filePath(QStringLiteral("long-data.s1p"));
    // A comment and an option line come first, so that the digits stand where data is expected.
    // Measure requires this file to end in the conversion error.
    WriteFile(files.longData, "! comment\r\n# Hz S RI R 50\r\n" + digits + "\r\n");
    files.longHeader = dir.filePath(QStringLiteral("long-header.s1p"));
    // The long line first, then the usual second header line and a short sweep.
    const std::string sweep = MakeSweep(1002, "\r\n");
    // The generated sweep loses everything up to and including its first CR LF, and the digits
    // take that line's place. What follows is still a normal file, so Simplify is expected to
    // finish without an error.
    WriteFile(files.longHeader, digits + "\r\n" + sweep.substr(sweep.find("\r\n") + 2));
    return files;
}

// This must run before the sweeps are moved into Measure, as it reads their sizes and run counts.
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
    // Measuring takes long and prints nothing here, so the flush makes the heading appear before
    // it starts, even when the output goes to a file or pipe.
    std::fflush(stdout);
}

// Every figure the table shows, from the children and from cat and mawk run beside them.
struct Results {
    std::vector<Sweep> sweeps;
    Figures dataLine, headerLine, edit, accessible;
    double emptyPeak = 0;
    // Shifted by one against the sweeps: peaks[0] belongs to sweeps[1], and the last entry to the
    // largest sweep.
    std::vector<double> peaks; // of the sweeps after the first
    double cat = 0;
    double accessiblePeak = 0;
    std::vector<double> mawk; // of the first two sweeps
};

Results Measure(BenchFiles files, const QString& awkOutput) {
    Results r;
    // Moving the sweeps out leaves the two long-line paths in files untouched, and they are still
    // needed below.
    r.sweeps = std::move(files.sweeps);
    for (Sweep& s : r.sweeps) {
        // The same file and run count go to both children, and only --reuse differs. Any gap
        // between the two sets of figures then comes from how the heap is treated.
        s.commands = Child({"--commands", s.path, QString::number(s.runs)});
        s.reused = Child({"--commands", s.path, QString::number(s.runs), "--reuse"});
    }
    r.dataLine = Child({"--long", files.longData, "3"});
    r.headerLine = Child({"--long", files.longHeader, "3"});
    // This guards the meaning of row 5. The data line must fail to convert, while the header line
    // must pass and come out whole, with at least 10,000,000 bytes in the result box. Otherwise
    // the times would describe some other path through the program.
    if (At(r.dataLine, "error") == 0 || At(r.headerLine, "error") != 0 ||
        At(r.headerLine, "result_bytes") < static_cast<double>(LongLineBytes))
        Fail("the long-line files did not give what they should");
    const std::vector<Sweep>& sweeps = r.sweeps;
    r.edit = Child({"--edit", sweeps[2].path});
    // The peak of a window with no file, the base to which row 6 adds its allowance per file.
    r.emptyPeak = At(Child({"--memory-empty"}), "peak");
    for (std::size_t i = 1; i < sweeps.size(); ++i)
        r.peaks.push_back(At(Child({"--memory", sweeps[i].path}), "peak"));
    r.cat = CatSeconds(sweeps[2].path);
    // Three runs, as the largest sweep has in WriteFiles, so row 12 compares medians over equal
    // numbers of rounds.
    r.accessible = Child({"--commands", sweeps[2].path, "3", "--accessible"});
    r.accessiblePeak = At(Child({"--memory", sweeps[2].path, "--accessible"}), "peak");
    // Only the first two sweeps, matching the loop of row 3 in CommandRows that reads these
    // entries by the same index.
    for (std::size_t i = 0; i < 2; ++i)
        r.mawk.push_back(MawkSeconds(sweeps[i].path, awkOutput));
    return r;
}

std::string SizeOf(const Sweep& s) {
    // With the counts above, this gives "100000 lines", "1000000 lines" and about "104 MB".
    return s.lines == HugeSweep ? Format("%.0f MB", s.mb) : Format("%.0f lines", double(s.lines));
}

// Rows 1 to 5: the two commands against the core alone, mawk and their targets.
void CommandRows(const Results& r, const Table& t) {
    const std::vector<Sweep>& sweeps = r.sweeps;
    // Calls the given row function twice for a sweep, so rows 1 and 2 hold both heap conditions to
    // the same limit.
    const auto bothWays = [&](const Sweep& s, const auto& row) {
        row(s.commands, SizeOf(s) + ", fresh pages");
        row(s.reused, SizeOf(s) + ", reused heap");
    };
    for (const Sweep& s : sweeps)
        bothWays(s, [&](const Figures& f, const std::string& where) {
            // The decode figure already includes reading the file, because Commands times both in
            // one step. Adding the read figure here would count the reading twice.
            const double open = At(f, "open"), decode = At(f, "decode");
            t.Row("1. Open src, " + where,
                  Ms(open) + " vs read + decode " + Ms(decode) + Format(" = %.2fx", open / decode),
                  "<= 1.5x", open <= 1.5 * decode);
        });
    for (const Sweep& s : sweeps)
        bothWays(s, [&](const Figures& f, const std::string& where) {
            // The filter figure covers SimplifyLines and the CR LF conversion together, the same
            // work the click does before any painting.
            const double simplify = At(f, "simplify"), filter = At(f, "filter");
            t.Row("2. Simplify, " + where,
                  Ms(simplify) + " vs filter + CR LF " + Ms(filter) +
                      Format(" = %.2fx", simplify / filter),
                  "<= 2x", simplify <= 2 * filter);
        });
    for (std::size_t i = 0; i < 2; ++i) {
        const double both = At(sweeps[i].commands, "both");
        const std::string name = "3. OK to clipboard vs mawk, " + SizeOf(sweeps[i]);
        // The reused-heap time is shown for information only. The comparison with mawk uses the
        // fresh-pages time, as mawk also starts as a new process.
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
    // The pairs hold pointers so that the figures are not copied into the list.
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
void MemoryAndPaintRows(const Results& r, const Table& t) {
    const std::vector<Sweep>& sweeps = r.sweeps;
    for (std::size_t i = 1; i < sweeps.size(); ++i) {
        // The allowance is three times the file, converted from millions of bytes to MiB. A 104 MB
        // file is about 99 MiB, so it may add about 298 MiB to the empty window.
        const double limit = r.emptyPeak + 3 * sweeps[i].mb * 1e6 / (1 << 20);
        t.Row("6. Peak memory, " + SizeOf(sweeps[i]),
              Format("%.0f MiB (empty window %.0f MiB + %.2fx the file)", r.peaks[i - 1],
                     r.emptyPeak,
                     (r.peaks[i - 1] - r.emptyPeak) / (sweeps[i].mb * 1e6 / (1 << 20))),
              Format("<= %.0f MiB", limit), r.peaks[i - 1] <= limit);
    }
    const auto paintRow = [&](const std::string& what, const Figures& f, const char* set,
                              const char* paint) {
        // Times are in seconds, so 0.05 is the 50 ms limit. Only the paint is judged, and the time
        // to set the text is shown beside it.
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
void EditRows(const Results& r, const Table& t) {
    const Figures& edit = r.edit;
    const auto spreadRow = [&](const std::string& name, const char* key, double limit) {
        // The index picks one number of a figure with several: 0 is the median, 1 the worst, 2 how
        // many went over the limit and 3 how many were taken. The verdict rests on the worst, so a
        // single slow edit misses the target however good the median is.
        const double median = At(edit, key, 0), worst = At(edit, key, 1);
        t.Row(name,
              Format("median %.3f ms, worst %.3f ms (%.0f of %.0f over)", median * 1e3, worst * 1e3,
                     At(edit, key, 2), At(edit, key, 3)),
              Format("<= %.0f ms", limit * 1e3), worst <= limit);
    };
    // The line count comes from the edit child itself, so the label tells what was really loaded.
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
    // The limit is in seconds, so 16e-3 prints as "<= 16 ms", roughly one frame at 60 Hz.
    spreadRow("9. Scroll bar to a random value + paint", "scroll", 16e-3);
    spreadRow("9. Ctrl+End / Ctrl+Home + paint", "ctrl_end_home", 16e-3);
}

// Where the commands' time goes, and row 10: how it grows with the file.
void BreakdownRows(const Results& r, const Table& t) {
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
    // Pointers to members let one body read either set of figures from both sweeps.
    for (const auto& [how, of] :
         {std::pair{"fresh pages", &Sweep::commands}, std::pair{"reused heap", &Sweep::reused}}) {
        const Figures& a = sweeps[0].*of;
        const Figures& b = sweeps[1].*of;
        // Work that grows in step with the file gives about 10x here. A command well above the
        // core's own ratio grows faster than the work it wraps. The row is for information and has
        // no limit.
        t.Info(std::string("10. 10x the lines (100,000 -> 1,000,000), ") + how,
               Format("Open src %.1fx, Simplify %.1fx; read + decode %.1fx, filter + CR LF %.1fx",
                      At(b, "open") / At(a, "open"), At(b, "simplify") / At(a, "simplify"),
                      At(b, "decode") / At(a, "decode"), At(b, "filter") / At(a, "filter")));
    }
}

// Rows 11 and 12: reading against cat, and the cost of assistive technology listening.
void ReadAndAccessibilityRows(const Results& r, const Table& t) {
    const std::vector<Sweep>& sweeps = r.sweeps;
    {
        const Figures& f = sweeps[2].commands;
        const double readDecode = At(f, "decode");
        // A negative cat time means it did not run. The test for a positive time makes the row
        // miss its target then, instead of passing or failing on a meaningless ratio.
        t.Row("11. Read + decode vs cat, " + SizeOf(sweeps[2]),
              r.cat < 0 ? std::string("cat did not run")
                        : Ms(readDecode) + " (read " + Ms(At(f, "read")) + ", reused heap " +
                              Ms(At(sweeps[2].reused, "decode")) + ") vs cat " + Ms(r.cat) +
                              Format(" = %.2fx", readDecode / r.cat),
              "<= 2x", r.cat > 0 && readDecode <= 2 * r.cat);
    }
    // Both sides are the fresh-pages figures of the same file, so the ratio shows the cost of
    // accessibility alone.
    const double on = At(r.accessible, "both"), off = At(sweeps[2].commands, "both");
    t.Row("12. Accessibility on, open + simplify, " + SizeOf(sweeps[2]),
          Ms(on) + " vs off " + Ms(off) + Format(" = %.2fx", on / off), "<= 1.2x", on <= 1.2 * off);
    // The last peak is that of the largest sweep, the file the accessible child also loaded.
    const double offPeak = r.peaks.back();
    t.Row("12. Accessibility on, peak memory, " + SizeOf(sweeps[2]),
          Format("%.0f MiB vs off %.0f MiB = %.2fx", r.accessiblePeak, offPeak,
                 r.accessiblePeak / offPeak),
          "<= 1.1x", r.accessiblePeak <= 1.1 * offPeak);
}

} // namespace

// Everything is measured before the first row is printed, because rows combine figures from
// several children. A missed target does not change the 0 returned here.
int Driver() {
    // The folder and its files are removed when this object is destroyed, so it has to outlive
    // every child that opens them.
    QTemporaryDir dir;
    if (!dir.isValid())
        Fail("no temporary folder");
    BenchFiles files = WriteFiles(dir);
    PrintHeading(files.sweeps);
    // files is moved from here and must not be read afterwards. The rows take the sweeps from
    // results instead.
    const Results results = Measure(std::move(files), dir.filePath(QStringLiteral("awk.txt")));
    const Table t;
    t.Heading();
    CommandRows(results, t);
    MemoryAndPaintRows(results, t);
    EditRows(results, t);
    BreakdownRows(results, t);
    ReadAndAccessibilityRows(results, t);
    return 0;
}

} // namespace quillorn::bench
