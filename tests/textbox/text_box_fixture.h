#pragma once
// The box the text box's tests press keys in, and the texts they share. The fixture lives in a
// named namespace so that the tests of every file share one fixture class.

#include "textbox/text_box.h"

#include <QApplication>
#include <QKeySequence>
#include <QList>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillorn::testing {

// A box of the size the window gives it at 96 dpi, shown and focused.
class TextBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.resize(240, 322);
        box.show();
        box.activateWindow();
        box.setFocus();
        QApplication::processEvents();
    }
    void Set(const std::string& text, std::size_t anchor, std::size_t caret) {
        box.SetTextUtf8(text);
        box.SetSelection(anchor, caret);
    }
    // Presses the first key the platform binds to `key`.
    void Press(QKeySequence::StandardKey key) {
        const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
        ASSERT_FALSE(bindings.isEmpty()) << "no binding for standard key " << key;
        PressCombination(bindings.first()[0]);
    }
    void PressCombination(QKeyCombination combination) {
        QTest::keyClick(&box, combination.key(), combination.keyboardModifiers());
    }
    std::string Text() const { return box.TextUtf8(); }

    // A key pressed on a text with a selection, and the text and selection it leaves.
    struct KeyCase {
        const char* name;
        std::string text;
        std::size_t anchor, caret;
        QKeySequence::StandardKey key;
        std::string expectedText;
        std::size_t expectedAnchor, expectedCaret;
    };
    void ExpectKeys(const std::vector<KeyCase>& cases) {
        for (const KeyCase& c : cases) {
            SCOPED_TRACE(c.name);
            Set(c.text, c.anchor, c.caret);
            Press(c.key);
            EXPECT_EQ(Text(), c.expectedText);
            EXPECT_EQ(box.AnchorPosition(), c.expectedAnchor);
            EXPECT_EQ(box.CaretPosition(), c.expectedCaret);
        }
    }

    TTextBox box;
};

// `count` lines "line 0\n", "line 1\n", ...
inline std::string Lines(int count, const std::string& prefix = "line ") {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += prefix + std::to_string(i) + "\n";
    return text;
}

// The first combination the platform binds to `key`; Qt::Key_unknown where it binds none.
inline QKeyCombination Bound(QKeySequence::StandardKey key) {
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    return bindings.isEmpty() ? QKeyCombination() : bindings.first()[0];
}

inline const std::string Emoji = "\xF0\x9F\x93\xA1"; // U+1F4E1, two UTF-16 units
inline const std::string Eacute = "\xC3\xA9";

} // namespace quillorn::testing
