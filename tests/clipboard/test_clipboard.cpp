// The clipboard part on Qt's own clipboard: knowing its text while it is there, and the copy
// that is checked.

#include "clipboard/clipboard.h"
#include "clipboard/clipboard_mime_data.h"
#include "core/errors.h"
#include "platform/os_clipboard.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>

namespace quillorn {
namespace {

TextBuffer Buffer(const std::string& text) {
    TextBuffer buffer;
    buffer.Assign(text);
    return buffer;
}

TEST(ClipboardPart, KnowsItsTextUntilAnotherTakesItsPlace) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const TextBuffer text = Buffer("one\ntwo\n");
    ASSERT_TRUE(PutTextOnClipboard(ClipboardText(text, 0, text.Size()), QClipboard::Clipboard));
    const ClipboardText* ours = OurClipboardText(QClipboard::Clipboard);
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours->CrLfBytes(), "one\r\ntwo\r\n");
    EXPECT_EQ(clipboard->mimeData()->data("text/plain"), "one\r\ntwo\r\n");

    clipboard->setText("another program's");
    EXPECT_EQ(OurClipboardText(QClipboard::Clipboard), nullptr);
}

// A clipboard that another program keeps for `refusals` tries, then lets go.
TEST(CheckedCopy, TriesUntilTheClipboardTakesTheTextOrPatienceHasPassed) {
    using std::chrono::milliseconds;
    struct Case {
        int refusals;
        int tries; // expected; 0: as many as fit in the patience
        bool arrives;
    };
    const Case cases[] = {{0, 1, true}, {3, 4, true}, {INT_MAX, 0, false}};
    const milliseconds patience{400};
    const TextBuffer text = Buffer("result\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusals);
        QGuiApplication::clipboard()->setText("held before");
        int tries = 0;
        const ClipboardTry held = [&](const ClipboardText& t) {
            return ++tries > c.refusals && PutTextOnClipboard(t, QClipboard::Clipboard);
        };
        QElapsedTimer clock;
        clock.start();
        if (c.arrives) {
            EXPECT_NO_THROW(
                PutOnClipboardChecked(ClipboardText(text, 0, text.Size()), held, patience));
            EXPECT_EQ(tries, c.tries);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "result\r\n");
            continue;
        }
        try {
            PutOnClipboardChecked(ClipboardText(text, 0, text.Size()), held, patience);
            ADD_FAILURE() << "no error for a clipboard that stayed held";
        } catch (const EClipboardError& e) {
            EXPECT_EQ(e.Message(),
                      "Unable to put the result on the clipboard: " + os::ClipboardBusyText());
        }
        // Waited the whole patience, trying again meanwhile, and gave up.
        EXPECT_GE(clock.elapsed(), patience.count());
        EXPECT_GT(tries, 1);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "held before");
    }
}

} // namespace
} // namespace quillorn
