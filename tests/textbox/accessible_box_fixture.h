#pragma once
// The text box alone as an assistive tool finds it, shown, with its text and editable-text
// interfaces: for the tests of what it answers and of what it tells.

#include "accessibility_events.h"
#include "support/gui_test_support.h"
#include "textbox/text_box.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillorn::testing {

inline QString Q(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline const std::string Clef = "\xF0\x9D\x84\x9E"; // 𝄞: 4 bytes, 2 units

// What assistive technology is told when an act runs on a text with the caret placed.
struct EventCase {
    const char* what;
    std::string before; // the text to start from
    std::size_t caret;  // the caret in it, in bytes
    std::function<void(TTextBox*)> act;
    std::vector<std::string> expected;
};

// A box of the size the window gives it at 96 dpi.
class AccessibleBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        widget.resize(240, 322);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        iface = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(iface, nullptr);
        text = iface->textInterface();
        edit = iface->editableTextInterface();
        ASSERT_NE(text, nullptr);
        ASSERT_NE(edit, nullptr);
    }

    // Sets the box's text and reads it back through the interface, as a screen reader would.
    void Show(const std::string& utf8) {
        box->SetTextUtf8(utf8);
        ASSERT_EQ(box->TextUtf8(), utf8);
    }

    // Each case starts from its text with the caret placed, acts, and expects exactly its events.
    template <std::size_t N> void RunEventCases(const EventCase (&cases)[N]) {
        for (const EventCase& c : cases) {
            SCOPED_TRACE(c.what);
            Show(c.before);
            box->setFocus();
            box->SetSelection(c.caret, c.caret);
            AccessibilityEventLog recorder(box);
            c.act(box);
            EXPECT_EQ(recorder.Take(), c.expected);
        }
    }

    TTextBox widget;
    TTextBox* const box = &widget;
    QAccessibleInterface* iface = nullptr;
    QAccessibleTextInterface* text = nullptr;
    QAccessibleEditableTextInterface* edit = nullptr;
};

} // namespace quillorn::testing
