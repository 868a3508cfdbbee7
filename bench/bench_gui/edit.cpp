// The edit mode: typing, deleting and scrolling in a large text, each key and scroll timed to the
// end of its repaint.

#include "bench_gui/modes.h"
#include "bench_gui/window.h"
#include "gui/memo.h"
#include "shared/child.h"
#include "shared/timing.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <cstdio>
#include <random>
#include <vector>

namespace quillorn::bench {
namespace {

void SendKey(QWidget* to, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(to, &release);
}

} // namespace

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
    // Median, worst, how many over the limit, of how many.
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

} // namespace quillorn::bench
