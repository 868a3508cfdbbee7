// The plugin below is linked into the tests, not loaded from a file.
#define QT_STATICPLUGIN

#include "accessibility_events.h"

#include <QAccessible>
#include <QAccessibleBridge>
#include <QAccessibleBridgePlugin>
#include <QCoreApplication>
#include <QtPlugin>

#include <sstream>
#include <utility>

namespace quillorn::testing {
namespace {

std::vector<std::string> SeenEvents;
QObject* WatchedObject = nullptr;

void RecordEvent(QAccessibleEvent* e) {
    if (WatchedObject == nullptr || e->object() != WatchedObject)
        return;
    std::ostringstream out;
    switch (e->type()) {
    case QAccessible::TextInserted: {
        const auto* t = static_cast<QAccessibleTextInsertEvent*>(e);
        out << "insert " << t->changePosition() << " \"" << t->textInserted().toStdString() << '"';
        break;
    }
    case QAccessible::TextRemoved: {
        const auto* t = static_cast<QAccessibleTextRemoveEvent*>(e);
        out << "remove " << t->changePosition() << " \"" << t->textRemoved().toStdString() << '"';
        break;
    }
    case QAccessible::TextUpdated: {
        const auto* t = static_cast<QAccessibleTextUpdateEvent*>(e);
        out << "update " << t->changePosition() << " \"" << t->textRemoved().toStdString()
            << "\" \"" << t->textInserted().toStdString() << '"';
        break;
    }
    case QAccessible::TextCaretMoved:
        out << "cursor " << static_cast<QAccessibleTextCursorEvent*>(e)->cursorPosition();
        break;
    case QAccessible::TextSelectionChanged: {
        const auto* t = static_cast<QAccessibleTextSelectionEvent*>(e);
        out << "select " << t->selectionStart() << ".." << t->selectionEnd() << " cursor "
            << t->cursorPosition();
        break;
    }
    default:
        return;
    }
    SeenEvents.push_back(out.str());
}

// Qt passes events to an installed update handler only while the platform reports
// accessibility active, which the offscreen platform never does; every other event goes to the
// platform's bridges, this one among them.
class RecordingBridge : public QAccessibleBridge {
public:
    void setRootObject(QAccessibleInterface*) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent* event) override { RecordEvent(event); }
};

} // namespace

class RecordingBridgePlugin : public QAccessibleBridgePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "accessibility_events.json")
public:
    // Qt owns the bridges it creates and deletes them in QAccessible::cleanup, which nothing
    // else calls before the application ends.
    QAccessibleBridge* create(const QString&) override {
        qAddPostRoutine(QAccessible::cleanup);
        return new RecordingBridge;
    }
};

AccessibilityEventLog::AccessibilityEventLog(QObject* watched)
    : wasActive_(QAccessible::isActive()) {
    SeenEvents.clear();
    WatchedObject = watched;
    QAccessible::setActive(true);
    previousHandler_ = QAccessible::installUpdateHandler(RecordEvent);
}

AccessibilityEventLog::~AccessibilityEventLog() {
    QAccessible::installUpdateHandler(previousHandler_);
    QAccessible::setActive(wasActive_);
    WatchedObject = nullptr;
    SeenEvents.clear();
}

std::vector<std::string> AccessibilityEventLog::Take() {
    return std::exchange(SeenEvents, {});
}

} // namespace quillorn::testing

Q_IMPORT_PLUGIN(RecordingBridgePlugin)

#include "accessibility_events.moc"
