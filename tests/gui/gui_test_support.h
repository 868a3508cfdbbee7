#pragma once
// Shared pieces of the window tests: waiting for modal boxes and reading them.

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace quillorn::testing {

// Polls for the active modal window of type T and hands it to `act` once; gives up after
// `timeoutMs`, which the caller sees as `act` never having run.
template <class T> void WhenModalAppears(std::function<void(T*)> act, int timeoutMs = 10000) {
    auto* poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, act = std::move(act), timeoutMs] {
        if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        } else if (clock->elapsed() > timeoutMs) {
            poll->stop();
            poll->deleteLater();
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
