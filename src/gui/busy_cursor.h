#pragma once
// Shows the wait cursor for as long as a long-running command holds it.

#include <QGuiApplication>

namespace quillorn {

class TBusyCursor {
public:
    explicit TBusyCursor(bool busy) : busy_(busy) {
        if (busy_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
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
