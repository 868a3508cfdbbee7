#pragma once
// Shared pieces of the window tests: waiting for modal boxes and reading them.

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <ostream>

// Readable failure messages for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QPoint& p, std::ostream* os) {
    *os << '(' << p.x() << ", " << p.y() << ')';
}
inline void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << 'x' << s.height();
}
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << '(' << r.x() << ", " << r.y() << ") " << r.width() << 'x' << r.height();
}
QT_END_NAMESPACE

namespace quillorn::testing {

// The visible modal window of type T, if one is up.
template <class T> T* VisibleModal() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w); t != nullptr && t->isVisible() && t->isModal())
            return t;
    }
    return nullptr;
}

// Polls for a visible modal window of type T and hands it to `act` once. When none comes up
// within `timeoutMs`, every modal window is rejected so that the test fails instead of hanging.
template <class T> void WhenModalAppears(std::function<void(T*)> act, int timeoutMs = 10000) {
    auto* poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, act = std::move(act), timeoutMs] {
        if (T* modal = VisibleModal<T>()) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        } else if (clock->elapsed() > timeoutMs) {
            poll->stop();
            poll->deleteLater();
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                    dialog->reject();
            }
        }
    });
    poll->start();
}

// What an error box showed when it appeared.
struct SeenBox {
    bool seen = false;
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
};

// Records the next error box and answers it with `answer`.
inline void AnswerNextErrorBox(SeenBox& seen, QMessageBox::StandardButton answer) {
    WhenModalAppears<QMessageBox>([&seen, answer](QMessageBox* box) {
        seen.seen = true;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            seen.buttons << box->standardButton(b);
        if (box->defaultButton())
            seen.defaultButton = box->standardButton(box->defaultButton());
        if (box->escapeButton())
            seen.escapeButton = box->standardButton(box->escapeButton());
        box->button(answer)->click();
    });
}

} // namespace quillorn::testing
