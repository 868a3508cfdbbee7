/*
 * Checks how errors thrown inside a handler reach the user: `Guarded` wraps a callable, and a
 * throw inside it ends in a message box instead of leaving the wrapper. The tests arm
 * `AnswerNextErrorBox` before running the failing handler, then compare what it recorded in a
 * `SeenBox`. The later tests run the real event loop through `Run` and use its return value to
 * tell how the loop ended.
 */
#include "core/errors.h"
#include "gui/application.h"
#include "platform/os_file.h"
#include "support/gui_test_support.h"
#include "u_frmMain.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

namespace quillorn {
namespace {

using testing::AnswerNextErrorBox;
using testing::SeenBox;

const QString Choices = QStringLiteral("\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                                       "Press Abort to kill the program.");

TEST(ErrorBox, ShowsTheMessageWithCaptionIconAndChoices) {
    struct Case {
        std::string message;
        QString shown;
    };
    // The length is explicit because a plain literal would stop at the zero byte. It counts quote,
    // zero, x, quote (4) and the 22 characters that follow, 26 in all.
    const std::string withZero("\"\0x\" is an invalid integer", 26);
    // A full stop is added only where the message lacks one: the third message already ends in one
    // and gets just the choices.
    const Case cases[] = {
        // A zero byte in the quoted field does not cut the message short.
        {withZero, QString::fromStdString(withZero) + "." + Choices},
        {"\"abc\" is an invalid integer", "\"abc\" is an invalid integer." + Choices},
        {"Unable to open file \"x\": Is a directory.",
         "Unable to open file \"x\": Is a directory." + Choices},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SeenBox seen;
        AnswerNextErrorBox(seen, QMessageBox::Ok);
        bool after = false;
        // `Guarded` only returns the wrapped handler; the trailing parentheses run it. The box has
        // been answered by the time that call returns, so `seen` can be read straight away.
        TApplication::Instance()->Guarded([&] {
            throw EConvertError(c.message);
            after = true; // never reached: the handler ends at the error
        })();
        ASSERT_TRUE(seen.seen);
        EXPECT_FALSE(after);
        EXPECT_EQ(seen.caption, TApplication::Instance()->Title());
        EXPECT_EQ(seen.text, c.shown);
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
        EXPECT_EQ(seen.buttons.size(), 2);
        EXPECT_TRUE(seen.buttons.contains(QMessageBox::Ok));
        EXPECT_TRUE(seen.buttons.contains(QMessageBox::Abort));
        EXPECT_EQ(seen.defaultButton, QMessageBox::Ok);
        EXPECT_EQ(seen.escapeButton, QMessageBox::Ok);
    }
}

TEST(ErrorBox, AllocationFailuresShowTheSystemsTextNotACxxName) {
    const QString outOfMemory = QString::fromStdString(os::OutOfMemoryText());
    ASSERT_FALSE(outOfMemory.isEmpty());
    const std::function<void()> failures[] = {
        [] { throw std::bad_alloc(); },
        [] { throw std::bad_array_new_length(); },
        // A size no container can ask for.
        [] {
            std::string text;
            // This throws `std::length_error`, which is not a `std::bad_alloc`, yet the same
            // out-of-memory text is expected.
            text.reserve(text.max_size() + 1);
        },
    };
    for (const auto& fail : failures) {
        SeenBox seen;
        AnswerNextErrorBox(seen, QMessageBox::Ok);
        TApplication::Instance()->Guarded(fail)();
        ASSERT_TRUE(seen.seen);
        EXPECT_EQ(seen.text, outOfMemory + (outOfMemory.endsWith('.') ? "" : ".") + Choices);
    }
}

TEST(ErrorBox, TitleIsTheProgramFileNameWithoutExtension) {
    // The literal is the name of the test executable, so renaming that target means changing it
    // here too.
    EXPECT_EQ(TApplication::Instance()->Title(), QStringLiteral("quillorn_gui_tests"));
}

TEST(ErrorBox, EnormousMessageIsShortenedInTheMiddleOnlyForDisplay) {
    const std::string field(10'000'000, '7');
    const std::string message = "\"" + field + "x\" is an invalid integer";
    const QString shown = ErrorBoxText(message);
    EXPECT_LT(shown.size(), 2200);
    EXPECT_TRUE(shown.startsWith("\"777"));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.endsWith("7x\" is an invalid integer." + Choices));

    // A cut never splits a UTF-8 character.
    std::string euros;
    // Each character takes three bytes, so a cut at a byte offset not divisible by 3 would leave
    // stray bytes that decode to the replacement character.
    for (int i = 0; i < 3000; ++i)
        euros += "\xE2\x82\xAC";
    const QString shownEuros = ErrorBoxText(euros);
    EXPECT_FALSE(shownEuros.contains(QChar::ReplacementCharacter));
}

TEST(ErrorBox, OkLetsTheProgramGoOnAndAbortEndsTheLoopWithZero) {
    TApplication* app = TApplication::Instance();
    TfrmMain form;
    int raised = 0;
    const auto failing = app->Guarded([&] {
        ++raised;
        throw EConvertError("\"abc\" is an invalid integer");
    });

    // OK: the loop keeps running; a second failure is reported again; Abort then ends it with 0.
    SeenBox first, second;
    bool stillRunningAfterOk = false;
    QTimer::singleShot(0, &form, [&] {
        AnswerNextErrorBox(first, QMessageBox::Ok);
        failing();
        // Queued from inside the first handler, this runs only if the loop survives the OK answer.
        QTimer::singleShot(0, &form, [&] {
            stillRunningAfterOk = true;
            AnswerNextErrorBox(second, QMessageBox::Abort);
            failing();
        });
    });
    // A watchdog so that a box nobody answers fails the test instead of hanging it.
    QTimer::singleShot(20000, &form, [] { QCoreApplication::exit(99); });
    const int code = app->Run(form);
    // A watchdog exit would give 99 here, so 0 also proves that Abort ended the loop.
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(first.seen);
    EXPECT_TRUE(stillRunningAfterOk);
    EXPECT_TRUE(second.seen);
    EXPECT_EQ(raised, 2);
}

TEST(ApplicationShell, ExitAndCloseBoxEndTheLoopWithZero) {
    TApplication* app = TApplication::Instance();
    for (const bool useExitButton : {true, false}) {
        SCOPED_TRACE(useExitButton ? "Exit" : "close box");
        // A fresh form for each pass also drops the previous pass's watchdog, since a single-shot
        // timer does not fire once its context object is destroyed.
        TfrmMain form;
        QTimer::singleShot(0, &form, [&] {
            if (useExitButton)
                form.ExitButton()->click();
            else
                form.close();
        });
        QTimer::singleShot(20000, &form, [] { QCoreApplication::exit(99); });
        EXPECT_EQ(app->Run(form), 0);
    }
}

} // namespace
} // namespace quillorn
