#pragma once
// Shows the wait cursor for as long as a long-running command holds it.

#include <QGuiApplication>

namespace quillorn {

class TBusyCursor {
public:
    explicit TBusyCursor(bool busy) : busy_(busy) {
        if (!busy_)
            return;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The work that follows keeps the event loop away: hand the cursor to the window system
        // now. Input waits until the command is done.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~TBusyCursor() {
        if (busy_)
            QGuiApplication::restoreOverrideCursor();
    }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    bool busy_;
};

} // namespace quillorn
