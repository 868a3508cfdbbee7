/*
 * Builds the main window, empties and paints it on demand, and times how long its two text boxes
 * take to fill. Painting goes through repaint(), which draws before it returns, so a caller can
 * put a whole paint inside one timed step. BoxFills::Time runs TimeFill on the source box and then
 * the result box, and keeps the four times for PrintMedians.
 */
#include "bench_gui/window.h"

#include "gui/memo.h"
#include "shared/child.h"
#include "shared/timing.h"

#include <QAccessible>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMimeData>

#include <utility>

namespace quillorn::bench {

bool accessible = false;

Window::Window() {
    // Switched on once the boxes watch for it, as when a screen reader starts.
    if (accessible)
        QAccessible::setActive(true);
    form.show();
    QCoreApplication::processEvents();
    form.repaint();
}

void Window::Empty() {
    form.MemoSource()->Clear();
    form.MemoDest()->Clear();
    // Bytes found on the clipboard after this come from a later step, not an earlier one.
    QGuiApplication::clipboard()->clear();
    QCoreApplication::processEvents();
    form.repaint();
}

void Window::Paint() {
    form.MemoSource()->viewport()->repaint();
    form.MemoDest()->viewport()->repaint();
    QCoreApplication::processEvents();
}

void Window::PaintAll() {
    form.repaint();
    QCoreApplication::processEvents();
}

QByteArray ClipboardBytes() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return mime ? mime->data(QStringLiteral("text/plain")) : QByteArray();
}

PaintCounter::PaintCounter(QWidget* widget) {
    widget->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject*, QEvent* e) {
    if (e->type() == QEvent::Paint)
        ++count;
    // False passes the event on, so the widget still paints; true would swallow the paint being
    // timed.
    return false;
}

namespace {

// SetTextUtf8 and the first synchronous paint after it, timed apart; the box starts empty.
void TimeFill(TMemo* box, const std::string& text, std::vector<double>& set,
              std::vector<double>& paint) {
    box->Clear();
    box->viewport()->repaint();
    // Copied before the clock starts, so the timed call only has a string moved into it.
    std::string copy = text;
    // Installed after the emptied box is repainted, so that paint is not counted. A count of 2
    // would mean, for example, that setting the text also painted.
    const PaintCounter painted(box->viewport());
    set.push_back(TimeIt([&] { box->SetTextUtf8(std::move(copy)); }));
    paint.push_back(TimeIt([&] { box->viewport()->repaint(); }));
    if (painted.count != 1)
        Fail("the box was not painted exactly once");
}

} // namespace

void BoxFills::Time(TfrmMain& form, const std::string& text, const std::string& result, bool kept) {
    std::vector<double> set, paint;
    TimeFill(form.MemoSource(), text, set, paint);
    TimeFill(form.MemoDest(), result, set, paint);
    // A run that is not kept still fills and paints both boxes; only its times are dropped.
    if (!kept)
        return;
    // TimeFill appends one time per call, so index 0 is the source box and 1 the result box.
    setSource.push_back(set[0]);
    paintSource.push_back(paint[0]);
    setResult.push_back(set[1]);
    paintResult.push_back(paint[1]);
}

void BoxFills::PrintMedians() const {
    Print("set_source", Median(setSource));
    Print("paint_source", Median(paintSource));
    Print("set_result", Median(setResult));
    Print("paint_result", Median(paintResult));
}

} // namespace quillorn::bench
