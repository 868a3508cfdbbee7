// The box's context menu: Qt's standard text actions, enabled as they apply, doing what they say.

#include "text_box_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QStyleHints>

#include <memory>
#include <utility>
#include <vector>

namespace quillorn {
namespace {

using TextBox = testing::TextBoxTest;

// Puts the box into a known state, asks it for a new context menu and looks the actions up by
// object name, since their visible texts carry mnemonics and shortcut hints. The states come
// first, then the texts and their order, then the effect of triggering actions, and last the
// read-only menu. The caller owns each menu it is given, so a unique_ptr holds it.
TEST_F(TextBox, ContextMenuOffersQtsTextActionsEnabledAsTheyApply) {
    struct Case {
        const char* name;
        bool selection, undo, clipboardText;
        std::vector<std::pair<const char*, bool>> enabled;
    };
    const Case cases[] = {
        {"nothing selected, nothing to undo, nothing to paste",
         false,
         false,
         false,
         {{"edit-undo", false},
          {"edit-redo", false},
          {"edit-cut", false},
          {"edit-copy", false},
          {"edit-paste", false},
          {"edit-delete", false},
          {"select-all", true}}},
        {"a selection after an edit, text to paste",
         true,
         true,
         true,
         {{"edit-undo", true},
          {"edit-redo", false},
          {"edit-cut", true},
          {"edit-copy", true},
          {"edit-paste", true},
          {"edit-delete", true},
          {"select-all", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set("some text", 0, 0);
        // Typing comes before selecting: a key typed over a selection would replace it, and the
        // case needs both an undo step and a live selection.
        if (c.undo)
            QTest::keyClicks(&box, "x");
        if (c.selection)
            box.SetSelection(0, 4);
        // The clipboard may still hold text from an earlier case or test, so the case without text
        // has to clear it.
        if (c.clipboardText)
            QGuiApplication::clipboard()->setText("clip");
        else
            QGuiApplication::clipboard()->clear();
        std::unique_ptr<QMenu> menu(box.CreateStandardContextMenu());
        for (const auto& [name, enabled] : c.enabled) {
            SCOPED_TRACE(name);
            auto* action = menu->findChild<QAction*>(QString::fromLatin1(name));
            // Stops here when the name is not found, as the next line dereferences the pointer.
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->isEnabled(), enabled);
        }
    }

    // Qt's texts with their underlined letters and shortcut hints, in Qt's order.
    std::unique_ptr<QMenu> menu(box.CreateStandardContextMenu());
    QStringList texts;
    // A shortcut hint follows a tab in an action's text; keeping only the part before it makes the
    // list independent of the platform's keys.
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text().section('\t', 0, 0));
    EXPECT_EQ(texts, QStringList({"&Undo", "&Redo", "-", "Cu&t", "&Copy", "&Paste", "Delete", "-",
                                  "Select All"}));
    auto* copy = menu->findChild<QAction*>("edit-copy");
    ASSERT_NE(copy, nullptr);
    if (QGuiApplication::styleHints()->showShortcutsInContextMenus()) {
        EXPECT_TRUE(copy->text().endsWith(
            QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText)));
    }

    // The actions do what they say.
    Set("keep drop", 4, 9);
    // Bytes 4 to 9, " drop", are selected. Each step below asks for a new menu, so that undo is
    // offered for the box as the delete left it.
    menu.reset(box.CreateStandardContextMenu());
    menu->findChild<QAction*>("edit-delete")->trigger();
    EXPECT_EQ(Text(), "keep");
    menu.reset(box.CreateStandardContextMenu());
    menu->findChild<QAction*>("edit-undo")->trigger();
    EXPECT_EQ(Text(), "keep drop");
    menu.reset(box.CreateStandardContextMenu());
    menu->findChild<QAction*>("select-all")->trigger();
    // The whole of "keep drop" is 9 bytes; start and end are compared, so the direction of the
    // selection does not matter.
    EXPECT_EQ(box.SelectionEnd() - box.SelectionStart(), 9u);

    // A read-only box offers only Copy and Select All.
    box.SetReadOnly(true);
    menu.reset(box.CreateStandardContextMenu());
    // Paste is left out of the read-only menu altogether, not just disabled.
    EXPECT_EQ(menu->findChild<QAction*>("edit-paste"), nullptr);
    EXPECT_NE(menu->findChild<QAction*>("edit-copy"), nullptr);
}

} // namespace
} // namespace quillorn
