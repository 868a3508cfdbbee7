#include "gui/checked_clipboard.h"

#include "core/errors.h"
#include "platform/os_clipboard.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace quillorn {

bool PutTextOnClipboard(const QByteArray& text, QClipboard::Mode mode) {
    // UTF-8 bytes as they are: Qt converts them only when another program asks for the text.
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QStringLiteral("text/plain"), text);
    // Qt deletes the data when the system refuses it; the pointer then reads null.
    const QPointer<QMimeData> ours(mime.get());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(mime.release(), mode);
    // Qt hands back our own data only while the clipboard is ours.
    return ours != nullptr && clipboard->mimeData(mode) == ours.data();
}

void PutOnClipboardChecked(const QByteArray& text, const ClipboardTry& tryOnce,
                           std::chrono::milliseconds patience) {
    constexpr std::chrono::milliseconds pause{100};
    QElapsedTimer clock;
    clock.start();
    while (!tryOnce(text)) {
        const auto left = patience - std::chrono::milliseconds(clock.elapsed());
        if (left <= std::chrono::milliseconds::zero())
            throw EClipboardError(os::ClipboardBusyText());
        // Waits with the window drawing; clicks and keys wait until the copy is settled.
        QEventLoop wait;
        QTimer::singleShot(std::min(pause, left), &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

} // namespace quillorn
