/*
 * Drives EditModel with scripted edits and compares its text, selection, undo history and change
 * reports with worked values. The undo cases are lists of Op that RunOps carries out in order;
 * their test then undoes everything down to the starting text and redoes it back up, counting the
 * steps. Other tests call the model directly and turn a Change into a Reported, so that one
 * comparison covers its byte offsets and both selections. The last test hands random bytes to an
 * oracle.
 */
#include "oracles/edit_model_oracle.h"
#include "text/edit_model.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quillorn {
namespace {

const std::string Euro = "\xE2\x82\xAC";

// One step of a script. `a` and `b` change meaning with `what`, so build one through the helpers
// below, which leave the unused fields empty or zero.
struct Op {
    enum What { Type, Back, Del, Select, Undo, Enter, Replace } what;
    std::string text;
    std::size_t a, b; // Select: anchor, caret; Del: cluster end; Replace: pos, len
};
Op Typed(std::string text) {
    return {Op::Type, std::move(text), 0, 0};
}
Op Backspace() {
    return {Op::Back, {}, 0, 0};
}
// `clusterEnd` is an offset in the text as it then stands, not a length. From caret 0 in "abcd",
// DeleteTo(1) leaves "bcd" with the caret still at 0, so a second DeleteTo(1) takes the 'b'.
Op DeleteTo(std::size_t clusterEnd) {
    return {Op::Del, {}, clusterEnd, 0};
}
Op Select(std::size_t anchor, std::size_t caret) {
    return {Op::Select, {}, anchor, caret};
}
Op UndoOnce() {
    return {Op::Undo, {}, 0, 0};
}
Op Enter() {
    return {Op::Enter, {}, 0, 0};
}
// An input method's commit over [pos, pos + len).
Op Commit(std::size_t pos, std::size_t len, std::string text) {
    return {Op::Replace, std::move(text), pos, len};
}

void RunOps(EditModel& model, const std::vector<Op>& ops) {
    for (const Op& op : ops) {
        switch (op.what) {
        case Op::Type:
            model.Type(op.text);
            break;
        case Op::Back:
            model.Backspace();
            break;
        case Op::Del:
            model.Delete(op.a);
            break;
        case Op::Select:
            model.Select(op.a, op.b);
            break;
        case Op::Undo:
            model.Undo();
            break;
        case Op::Enter:
            model.ReplaceSelection("\n");
            break;
        case Op::Replace:
            model.Replace(op.a, op.b, op.text, EditKind::Typing);
            break;
        }
    }
}

// One script and what the history must look like after it. With `steps` at 0 no undo succeeds, so
// `undoneOnce` and `selectionThen` are not compared.
struct UndoCase {
    const char* name;
    std::string start;
    std::vector<Op> ops;
    std::string text;        // after the ops
    std::size_t steps;       // undo steps back to the start
    std::string undoneOnce;  // after one undo
    Selection selectionThen; // the selection after that undo
};

class EditModelUndo : public testing::TestWithParam<UndoCase> {};

// Undo() gives nothing once the history is used up, which ends the loop. Only the first undo is
// compared in detail; the others are covered by the step count and by landing on the start text.
TEST_P(EditModelUndo, EditsJoinOnlyAsTheRuleSays) {
    const UndoCase& c = GetParam();
    EditModel model;
    model.SetText(c.start);
    RunOps(model, c.ops);
    ASSERT_EQ(model.Text().Text(), c.text);
    std::size_t steps = 0;
    while (model.Undo()) {
        if (++steps == 1) {
            EXPECT_EQ(model.Text().Text(), c.undoneOnce);
            EXPECT_EQ(model.Selected(), c.selectionThen);
        }
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(model.Text().Text(), c.start);
    // The work is in the condition. Where the script itself holds an undo, redoing everything must
    // reach "ac": the undone "b" must not come back.
    while (model.Redo()) {
    }
    EXPECT_EQ(model.Text().Text(), c.text);
}

// In BackspaceRunJoins the caret starts at 6, three letters plus the three bytes of Euro. Three
// backspaces move it to 3, 2 and 1 and leave "a", and a single undo restores them all with the
// caret at 6. In TypingElsewhereStartsAStep the undo brings back {2, 2}, the caret before the
// commit, not the place of the commit.
INSTANTIATE_TEST_SUITE_P(
    Runs, EditModelUndo,
    testing::Values(
        UndoCase{"TypingJoins", "", {Typed("a"), Typed("b"), Typed("c")}, "abc", 1, "", {0, 0}},
        UndoCase{"CaretMoveSealsTyping",
                 "",
                 {Typed("a"), Typed("b"), Select(1, 1), Typed("c")},
                 "acb",
                 2,
                 "ab",
                 {1, 1}},
        UndoCase{"SelectingWhereTheCaretIsStillSeals",
                 "",
                 {Typed("a"), Select(1, 1), Typed("b")},
                 "ab",
                 2,
                 "a",
                 {1, 1}},
        UndoCase{"TypingElsewhereStartsAStep",
                 "",
                 {Typed("ab"), Commit(0, 0, "x")},
                 "xab",
                 2,
                 "ab",
                 {2, 2}},
        UndoCase{"BackspaceRunJoins",
                 "abc" + Euro,
                 {Select(6, 6), Backspace(), Backspace(), Backspace()},
                 "a",
                 1,
                 "abc" + Euro,
                 {6, 6}},
        UndoCase{"DeleteRunJoins", "abcd", {DeleteTo(1), DeleteTo(1)}, "cd", 1, "abcd", {0, 0}},
        UndoCase{"BackspaceThenDeleteDoNotJoin",
                 "abcd",
                 {Select(2, 2), Backspace(), DeleteTo(2)},
                 "ad",
                 2,
                 "acd",
                 {1, 1}},
        UndoCase{
            "TypingThenBackspaceDoNotJoin", "", {Typed("ab"), Backspace()}, "a", 2, "ab", {2, 2}},
        UndoCase{"ReplacingASelectionIsAStepOfItsOwn",
                 "hello",
                 {Select(0, 5), Typed("x"), Typed("y")},
                 "xy",
                 2,
                 "x",
                 {1, 1}},
        UndoCase{"NothingJoinsAfterAnUndo",
                 "",
                 {Typed("a"), Select(1, 1), Typed("b"), UndoOnce(), Typed("c")},
                 "ac",
                 2,
                 "a",
                 {1, 1}},
        UndoCase{"EnterIsAStepOfItsOwn",
                 "",
                 {Typed("a"), Enter(), Typed("b")},
                 "a\nb",
                 3,
                 "a\n",
                 {2, 2}},
        UndoCase{"BackspaceTakesOneCharacterNotACluster",
                 "e\xCC\x81",
                 {Select(3, 3), Backspace()},
                 "e",
                 1,
                 "e\xCC\x81",
                 {3, 3}},
        UndoCase{"UndoPutsBackABackwardSelection",
                 "hello",
                 {Select(4, 1), Backspace()},
                 "ho",
                 1,
                 "hello",
                 {4, 1}},
        UndoCase{"NothingToTakeIsNoStep",
                 "ab",
                 {Backspace(), Select(2, 2), DeleteTo(3)},
                 "ab",
                 0,
                 "",
                 {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// What every change reports, whether or not UTF-16 units were asked for: one comparison a change.
struct Reported {
    Change::Cause cause;
    std::size_t pos, removed, inserted;
    Selection before, after;
    friend bool operator==(const Reported&, const Reported&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Reported& r) {
        return out << "cause " << static_cast<int>(r.cause) << ", pos " << r.pos << ", removed "
                   << r.removed << ", inserted " << r.inserted << ", before {" << r.before.anchor
                   << ", " << r.before.caret << "}, after {" << r.after.anchor << ", "
                   << r.after.caret << "}";
    }
};
Reported Of(const Change& change) {
    return {change.cause, change.pos, change.removed, change.inserted, change.before, change.after};
}

// Euro lies at bytes 2 to 5, and the typed character takes four bytes and two UTF-16 units. The
// edit thus removes 3 bytes or 1 unit and inserts 4 bytes or 2 units.
TEST(EditModel, EditsReportWhatChanged) {
    using Cause = Change::Cause;
    EditModel model;
    model.SetText("ab" + Euro + "cd");
    model.Select(2, 5);
    model.CountUtf16(true);
    const auto typed = model.Type("\xF0\x9D\x84\x9E");
    ASSERT_TRUE(typed);
    EXPECT_EQ(Of(*typed), (Reported{Cause::Edit, 2, 3, 4, {2, 5}, Selection::At(6)}));
    EXPECT_TRUE(typed->hasUtf16);
    EXPECT_EQ(typed->utf16Pos, 2u);
    EXPECT_EQ(typed->utf16Removed, 1u);
    EXPECT_EQ(typed->utf16Inserted, 2u);
    // An offset behind the edit shifts by inserted minus removed: 5 - 3 + 4 = 6.
    EXPECT_EQ(typed->Moved(5), 6u) << "'c' moved by the edit";

    const auto undone = model.Undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(Of(*undone), (Reported{Cause::Undo, 2, 4, 3, Selection::At(6), {2, 5}}));
    const auto redone = model.Redo();
    ASSERT_TRUE(redone);
    EXPECT_EQ(Of(*redone), (Reported{Cause::Redo, 2, 3, 4, {2, 5}, Selection::At(6)}))
        << "the caret after the text put back";

    model.CountUtf16(false);
    const auto erased = model.Backspace();
    ASSERT_TRUE(erased);
    EXPECT_FALSE(erased->hasUtf16) << "nobody asked for the units";
    EXPECT_EQ(Of(*erased), (Reported{Cause::Edit, 2, 4, 0, Selection::At(6), Selection::At(2)}));
}

// Typing over "bc" leaves "ax" with the caret at 2, so the new text reports 2 bytes removed and 5
// inserted. In UTF-16 that insertion is 3 units, two for the first character and one for '!'.
TEST(EditModel, NewTextClearsHistoryAndSelection) {
    EditModel model;
    model.SetText("abc");
    model.Select(1, 3);
    model.Type("x");
    ASSERT_TRUE(model.CanUndo());
    const Change change = model.SetText("\xF0\x9D\x84\x9E!");
    EXPECT_EQ(Of(change), (Reported{Change::Cause::NewText, 0, 2, 5, Selection::At(2), {}}));
    EXPECT_TRUE(change.hasUtf16) << "a new text always counts: two look-ups";
    EXPECT_EQ(change.utf16Removed, 2u);
    EXPECT_EQ(change.utf16Inserted, 3u);
    EXPECT_FALSE(model.CanUndo());
    EXPECT_FALSE(model.CanRedo());
}

// The "x" typed first gives Undo something to take back, so its refusal comes from the read-only
// state and not from an empty history.
TEST(EditModel, ReadOnlyRefusesEditsButMovesAndTakesNewText) {
    EditModel model;
    model.SetText("abc");
    model.Type("x");
    model.SetReadOnly(true);
    EXPECT_FALSE(model.Type("y"));
    EXPECT_FALSE(model.Backspace());
    EXPECT_FALSE(model.Delete(1));
    EXPECT_FALSE(model.Replace(0, 1, "z", EditKind::Other));
    EXPECT_FALSE(model.Undo());
    EXPECT_EQ(model.Text().Text(), "xabc");
    EXPECT_EQ(model.SelectAll().after, (Selection{0, 4}));
    EXPECT_FALSE(model.DeleteSelection());
    model.SetText("new");
    EXPECT_EQ(model.Text().Text(), "new");
    model.SetReadOnly(false);
    EXPECT_TRUE(model.DeleteSelection() == std::nullopt) << "the new text selects nothing";
    EXPECT_TRUE(model.Backspace() == std::nullopt) << "the caret is at the start";
}

// The text is 5 bytes long with Euro at 1 to 4. Offsets inside Euro go back to 1 and those past
// the end become 5, so {9, 2} selects {5, 1} and stays backward.
TEST(EditModel, SelectClipsAndMovesToCharacterStarts) {
    EditModel model;
    model.SetText("a" + Euro + "b");
    struct Case {
        std::size_t anchor, caret;
        Selection selected;
    };
    const Case cases[] = {{0, 0, {0, 0}}, {2, 3, {1, 1}}, {3, 4, {1, 4}}, {9, 2, {5, 1}}};
    // Starts as {0, 0}, the selection after SetText, then follows the last result, so each call
    // must report where the one before it left off.
    Selection before;
    for (const Case& c : cases) {
        const SelectionChange moved = model.Select(c.anchor, c.caret);
        EXPECT_EQ(moved.before, before);
        EXPECT_EQ(moved.after, c.selected);
        before = c.selected;
    }
}

// The range counts as changed when what is selected differs: {2, 2} to {3, 3} moves both ends but
// selects nothing before or after, while {2, 4} to {4, 4} keeps the caret and loses the two
// selected bytes.
TEST(EditModel, SelectionChangeSaysWhatMoved) {
    struct Case {
        SelectionChange change;
        bool moved, caretMoved, rangeChanged;
    };
    const Case cases[] = {
        {{{2, 2}, {2, 2}}, false, false, false},
        {{{2, 2}, {3, 3}}, true, true, false}, // a caret move selects nothing
        {{{2, 2}, {2, 4}}, true, true, true},
        {{{2, 4}, {2, 4}}, false, false, false},
        {{{2, 4}, {5, 4}}, true, false, true}, // only the anchor moved
        {{{2, 4}, {4, 4}}, true, false, true}, // a selection collapsed onto the caret
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.change.Moved(), c.moved);
        EXPECT_EQ(c.change.CaretMoved(), c.caretMoved);
        EXPECT_EQ(c.change.SelectedRangeChanged(), c.rangeChanged);
    }
}

// Random edits, selections, runs, undos and redos held against the plain model; fixed seed, so
// any failure repeats.
TEST(EditModel, RandomEditsMatchAPlainModel) {
    // The standard fixes what mt19937 gives for a seed, while a distribution's results may differ
    // between libraries; with `%` instead, a run number means the same input everywhere.
    std::mt19937 random(1212);
    for (int run = 0; run < 300; ++run) {
        std::string data(8 + random() % 200, '\0');
        for (char& b : data)
            b = static_cast<char>(random());
        ASSERT_EQ(oracle::RunEdits(data), "") << "run " << run;
    }
}

} // namespace
} // namespace quillorn
