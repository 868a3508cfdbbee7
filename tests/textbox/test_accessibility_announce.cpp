// What the text box tells assistive technology: edits and caret moves as events in UTF-16 units,
// and a large change with a bounded part of its text.

#include "accessible_box_fixture.h"
#include "textbox/accessibility_announce.h"

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace quillorn {
namespace {

using AccessibilityTextBox = testing::AccessibleBoxTest;
using testing::Clef;
using testing::EventCase;

// Removed text is expected as blanks, one for each UTF-16 unit taken away: "old" and Clef are 3 +
// 2 units, so five blanks.
std::string Blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

TEST_F(AccessibilityTextBox, EditsAndCaretMovesAreReportedInUnits) {
    // Positions given to the box count bytes, those in the events count units. In the paste case
    // the caret at byte 6 is unit 3; CR LF goes in as one line feed, so x, the break, y and the
    // pair add 5 units and the cursor ends at 8.
    const EventCase cases[] = {
        {"typing",
         "",
         0,
         [](TTextBox* b) { QTest::keyClicks(b, "ab"); },
         {"insert 0 \"a\"", "cursor 1", "insert 1 \"b\"", "cursor 2"}},
        {"typing after a pair",
         Clef,
         4,
         [](TTextBox* b) {
             // QTest::keyClicks knows only ASCII.
             QTest::sendKeyEvent(QTest::Click, b, Qt::Key_Eacute, QString::fromUtf8("\xC3\xA9"),
                                 Qt::NoModifier);
         },
         {"insert 2 \"\xC3\xA9\"", "cursor 3"}},
        {"paste",
         Clef + "\xC3\xA9",
         6,
         [](TTextBox* b) { b->InsertText("x\r\ny" + Clef); },
         {"insert 3 \"x\ny" + Clef + "\"", "cursor 8"}},
        {"paste over a selection",
         Clef + "a",
         0,
         [](TTextBox* b) {
             // This selection is made while events are recorded, so it is expected too: bytes 0..4
             // are the pair's two units. Replacing it is told as one update, not as a removal and
             // an insertion.
             b->SetSelection(0, 4);
             b->InsertText("Z");
         },
         {"select 0..2 cursor 2", "update 0 \"  \" \"Z\"", "cursor 1"}},
        {"backspace over a pair",
         "a" + Clef + "b",
         5,
         [](TTextBox* b) { QTest::keyClick(b, Qt::Key_Backspace); },
         {"remove 1 \"  \"", "cursor 1"}},
        {"delete a line break",
         "ab\ncd",
         2,
         [](TTextBox* b) { QTest::keyClick(b, Qt::Key_Delete); },
         {"remove 2 \" \"", "cursor 2"}},
        {"delete a selection",
         "a" + Clef + "\xE2\x82\xAC" + "b",
         1,
         [](TTextBox* b) {
             b->SetSelection(1, 8);
             b->DeleteSelection();
         },
         {"select 1..4 cursor 4", "remove 1 \"   \"", "cursor 1"}},
        {"a whole text over a text",
         "old" + Clef,
         0,
         [](TTextBox* b) { b->SetTextUtf8("new\n" + Clef); },
         {"update 0 \"" + Blanks(5) + "\" \"new\n" + Clef + "\""}},
        {"a whole text into an empty box",
         "",
         0,
         [](TTextBox* b) { b->SetTextUtf8(Clef + "x"); },
         {"insert 0 \"" + Clef + "x\""}},
        {"clearing",
         Clef + "x",
         0,
         [](TTextBox* b) { b->Clear(); },
         {"remove 0 \"" + Blanks(3) + "\""}},
        {"typing, then undo",
         "ab",
         2,
         [](TTextBox* b) {
             QTest::keyClicks(b, "c");
             // Undo is told like any other edit: the unit typed at 2 is removed and the cursor
             // goes back there.
             b->Undo();
         },
         {"insert 2 \"c\"", "cursor 3", "remove 2 \" \"", "cursor 2"}},
        {"caret keys",
         Clef + "a\nb\xE2\x82\xAC",
         0,
         [](TTextBox* b) {
             // In units, the pair lies at 0..2, a at 2, the break at 3, b at 4 and the euro sign
             // at 5. The three steps right therefore end at 2, 3 and 4, the last one past the
             // break, and End goes to 6.
             QTest::keyClick(b, Qt::Key_Right);
             QTest::keyClick(b, Qt::Key_Right);
             QTest::keyClick(b, Qt::Key_Right);
             QTest::keyClick(b, Qt::Key_End);
             QTest::keyClick(b, Qt::Key_Left, Qt::ShiftModifier);
             QTest::keyClick(b, Qt::Key_Home);
         },
         {"cursor 2", "cursor 3", "cursor 4", "cursor 6", "select 5..6 cursor 5", "cursor 4"}},
    };
    RunEventCases(cases);
}

TEST_F(AccessibilityTextBox, AWholeNewTextMovesTheReportedCaretToTheStart) {
    Show("old text");
    box->SetSelection(8, 8);
    testing::AccessibilityEventLog recorder(box);
    box->SetTextUtf8("x");
    const std::vector<std::string> seen = recorder.Take();
    EXPECT_EQ(box->CaretPosition(), 0u);
    EXPECT_EQ(text->cursorPosition(), 0);
    // A screen reader that followed the caret to 8 must hear that it is at 0 now.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "cursor 0"), seen.end())
        << ::testing::PrintToString(seen);
}

TEST_F(AccessibilityTextBox, ALargeChangeIsToldWithABoundedPartOfItsText) {
    // Ten million units: an event carrying them would cost tens of megabytes at each step.
    constexpr std::size_t Size = 10'000'000;
    const std::string bound(MaxAnnouncedUnits, 'x');
    const std::string blanks(MaxAnnouncedUnits, ' ');
    // A pair cut by the bound is kept whole: one unit more, never half a character.
    std::string pairs(1, 'a');
    // The leading a puts the pairs at odd units, so an even bound falls inside one. With a bound
    // of 4, say, a cut after four units would split the second pair, which lies at units 3 and 4,
    // so five units are shown.
    for (std::size_t i = 0; i < MaxAnnouncedUnits; ++i)
        pairs += Clef;
    const std::string pairsShown = pairs.substr(0, 1 + MaxAnnouncedUnits / 2 * Clef.size());
    const EventCase cases[] = {
        {"a new text",
         "old text",
         8,
         [](TTextBox* b) { b->SetTextUtf8(std::string(Size, 'x')); },
         {"update 0 \"        \" \"" + bound + "\"", "cursor 0"}},
        {"a large paste",
         "ab",
         1,
         [](TTextBox* b) { b->InsertText(std::string(Size, 'x')); },
         {"insert 1 \"" + bound + "\"", "cursor " + std::to_string(Size + 1)}},
        {"a large text removed",
         std::string(Size, 'y'),
         0,
         [](TTextBox* b) {
             // Only the text is cut to the bound: the selection and cursor events still carry the
             // full size.
             b->SetSelection(0, Size);
             b->DeleteSelection();
         },
         {"select 0.." + std::to_string(Size) + " cursor " + std::to_string(Size),
          "remove 0 \"" + blanks + "\"", "cursor 0"}},
        {"pairs cut at a character's end",
         "",
         0,
         [&pairs](TTextBox* b) { b->InsertText(pairs); },
         {"insert 0 \"" + pairsShown + "\"",
          "cursor " + std::to_string(1 + 2 * MaxAnnouncedUnits)}},
    };
    RunEventCases(cases);
}

// In both steps the caret stays put, at 2 and then at 6, so comparing caret positions alone would
// miss the change.
TEST_F(AccessibilityTextBox, ASelectionThatLeavesTheCaretInPlaceIsReported) {
    Show("abcdef");
    box->SetSelection(2, 2);
    testing::AccessibilityEventLog recorder(box);
    // The anchor moves to 5, the caret stays at 2.
    text->setSelection(0, 5, 2);
    // The ends come back in order although the selection was set from 5 to 2; the caret stands at
    // the lower one.
    EXPECT_EQ(box->SelectionStart(), 2u);
    EXPECT_EQ(box->SelectionEnd(), 5u);
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"select 2..5 cursor 2"});
    // Select All with the caret already at the end.
    box->SetSelection(6, 6);
    // Empties the log of what placing the caret at 6 reported, so the next Take holds just what
    // SelectAll causes.
    recorder.Take();
    box->SelectAll();
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"select 0..6 cursor 6"});
}

TEST_F(AccessibilityTextBox, ADoubleClickAnywhereInAWordReportsItsSelectionOnce) {
    // "beta" is bytes 5..9 and units 3..7: the pair before it is two units.
    const std::string sample = Clef + " beta gamma";
    const struct {
        const char* where;
        std::size_t at;
    } places[] = {{"start", 5}, {"middle", 7}, {"end", 9}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.where);
        Show(sample);
        box->setFocus();
        // The caret goes where the click will land before recording starts, so the first press has
        // no move to report.
        box->SetSelection(place.at, place.at);
        // The click lands one pixel right of the position's left edge. For byte 9 that is on the
        // blank after the word, and beta is still the word expected.
        const QRect r = box->PositionRect(place.at);
        testing::AccessibilityEventLog recorder(box);
        QTest::mouseDClick(box->viewport(), Qt::LeftButton, {},
                           QPoint(r.left() + 1, r.center().y()));
        EXPECT_EQ(box->SelectionStart(), 5u);
        EXPECT_EQ(box->SelectionEnd(), 9u);
        EXPECT_EQ(recorder.Take(), std::vector<std::string>{"select 3..7 cursor 7"});
    }
}

} // namespace
} // namespace quillorn
