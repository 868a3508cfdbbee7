#pragma once
// Text events as an assistive tool receives them, recorded for the text box's tests.

#include <QAccessible>
#include <QObject>

#include <string>
#include <vector>

namespace quillorn::testing {

// While it lives, accessibility is switched on (QAccessible::setActive) and the text events that
// reach assistive technology for one object are recorded, each written out as
// `insert 3 "x"`, `remove 1 "  "`, `update 0 " " "Z"`, `cursor 4` or `select 1..4 cursor 4`.
class AccessibilityEventLog {
public:
    explicit AccessibilityEventLog(QObject* watched);
    ~AccessibilityEventLog();
    AccessibilityEventLog(const AccessibilityEventLog&) = delete;
    AccessibilityEventLog& operator=(const AccessibilityEventLog&) = delete;

    // The events so far; the log starts afresh.
    std::vector<std::string> Take();

private:
    bool wasActive_;
    QAccessible::UpdateHandler previousHandler_ = nullptr;
};

} // namespace quillorn::testing
