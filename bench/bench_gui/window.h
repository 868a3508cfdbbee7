#pragma once
// The window as bench_gui's modes drive it: shown offscreen, emptied between steps, and painted
// synchronously as the user would see it after a command.

#include "u_frmMain.h"

#include <QByteArray>
#include <QObject>

#include <string>
#include <vector>

class QEvent;
class QWidget;

namespace quillorn::bench {

// Whether assistive technology listens, as a screen reader does when it runs.
extern bool accessible;

// The window as the program shows it, empty and painted once.
struct Window {
    TfrmMain form;
    Window();
    void Empty();
    // What the user waits for after a command: both boxes painted at once, then the pending
    // events handled as the event loop would (the button, the cursor, the window's flush).
    void Paint();
    // The whole window painted again, for comparison.
    void PaintAll();
};

// The clipboard's text/plain bytes.
QByteArray ClipboardBytes();

// Counts the paint events a widget gets, so that a timed paint is known to have happened.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget);
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override;
};

// Both boxes filled from empty with the window's two texts, each fill and its first paint timed.
struct BoxFills {
    std::vector<double> setSource, paintSource, setResult, paintResult;

    void Time(TfrmMain& form, const std::string& text, const std::string& result, bool kept);
    void PrintMedians() const;
};

} // namespace quillorn::bench
