/*
 * Repeats a clipboard try until it succeeds or the patience runs out, with a nested event loop
 * between tries. The first try comes before the clock is checked, so even zero patience gets one.
 */
#include "clipboard/clipboard.h"

#include "core/errors.h"
#include "platform/os_clipboard.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace quillorn {

void PutOnClipboardChecked(const ClipboardText& text, const ClipboardTry& tryOnce,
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
        // The last pause shrinks to the time left: 950 ms into 1000 it is 50 ms, and one more try
        // follows.
        QTimer::singleShot(std::min(pause, left), &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

} // namespace quillorn
