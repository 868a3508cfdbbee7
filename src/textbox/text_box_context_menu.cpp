// The box's context menu: Qt's standard text actions with Qt's own (translated) texts and
// shortcut hints, enabled as they apply.

#include "textbox/text_box.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QStyleHints>

namespace quillorn {
namespace {

// Builds the hint as a tab followed by the key text, because QMenu draws what follows a tab in its
// shortcut column. The action itself gets no shortcut, so the key press still reaches the box's
// own key handling. A key without a binding, such as UnknownKey for Delete, gives an empty string
// and no stray tab.
QString ShortcutHint(QKeySequence::StandardKey key) {
    if (!QGuiApplication::styleHints()->showShortcutsInContextMenus())
        return {};
    const QKeySequence sequence(key);
    return sequence.isEmpty() ? QString()
                              : QLatin1Char('\t') + sequence.toString(QKeySequence::NativeText);
}

} // namespace

void TTextBox::contextMenuEvent(QContextMenuEvent* e) {
    QMenu* menu = CreateStandardContextMenu(this);
    // popup() returns while the menu is still open, so the menu has to outlive this call. Without
    // this attribute every right-click would leave one more hidden menu as a child of the box.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
    e->accept();
}

// The enabled states are a snapshot taken while the menu is built, so a menu kept for later would
// show stale ones. The parent owns the result; with a null parent the caller has to delete it.
QMenu* TTextBox::CreateStandardContextMenu(QWidget* parent) {
    // Qt's own texts and their translations, so the menu reads like every other text box's.
    const auto tr = [](const char* text) {
        return QCoreApplication::translate("QWidgetTextControl", text);
    };
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    const auto add = [&](const char* text, QKeySequence::StandardKey key, bool enabled,
                         void (TTextBox::*slot)(), const char* name) {
        QAction* action = menu->addAction(tr(text) + ShortcutHint(key));
        action->setEnabled(enabled);
        action->setObjectName(QString::fromLatin1(name));
        // Naming the box as receiver ends the connection when the box is destroyed, even if the
        // menu belongs to another parent.
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    const bool editable = !IsReadOnly();
    if (editable) {
        add("&Undo", QKeySequence::Undo, CanUndo(), &TTextBox::Undo, "edit-undo");
        add("&Redo", QKeySequence::Redo, CanRedo(), &TTextBox::Redo, "edit-redo");
        menu->addSeparator();
        add("Cu&t", QKeySequence::Cut, HasSelection(), &TTextBox::Cut, "edit-cut");
    }
    add("&Copy", QKeySequence::Copy, HasSelection(), &TTextBox::Copy, "edit-copy");
    if (editable) {
        // The clipboard may have no data object at all, hence the null test first. hasText() is
        // also what InsertFromMimeData requires.
        const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
        add("&Paste", QKeySequence::Paste, clip != nullptr && clip->hasText(), &TTextBox::Paste,
            "edit-paste");
        add("Delete", QKeySequence::UnknownKey, HasSelection(), &TTextBox::DeleteSelection,
            "edit-delete");
    }
    menu->addSeparator();
    add("Select All", QKeySequence::SelectAll, !Buffer().Empty(), &TTextBox::SelectAllAndShare,
        "select-all");
    return menu;
}

} // namespace quillorn
