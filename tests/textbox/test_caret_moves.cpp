// Caret moves: the keys that move the caret, and the moves themselves reached directly over a
// laid-out text, across wrapped rows, lines and the slices of a long line.

#include "text_box_fixture.h"
#include "textbox/caret_moves.h"

#include <string>
#include <vector>

namespace quillorn {
namespace {

using TextBox = testing::TextBoxTest;
using testing::Emoji;

TEST_F(TextBox, StandardKeysMoveAndSelect) {
    const std::string two = "abcdef\nabcdef";
    const std::string words = "alpha beta gamma";
    ExpectKeys({
        {"right", two, 0, 0, QKeySequence::MoveToNextChar, two, 1, 1},
        {"left at start stays", two, 0, 0, QKeySequence::MoveToPreviousChar, two, 0, 0},
        {"right over a line break", two, 6, 6, QKeySequence::MoveToNextChar, two, 7, 7},
        {"left over a line break", two, 7, 7, QKeySequence::MoveToPreviousChar, two, 6, 6},
        {"right collapses a selection to its end", two, 1, 4, QKeySequence::MoveToNextChar, two, 4,
         4},
        {"left collapses a selection to its start", two, 4, 1, QKeySequence::MoveToPreviousChar,
         two, 1, 1},
        {"shift right selects", two, 2, 2, QKeySequence::SelectNextChar, two, 2, 3},
        {"shift left selects back", two, 2, 2, QKeySequence::SelectPreviousChar, two, 2, 1},
        {"right over a surrogate pair", "a" + Emoji + "b", 1, 1, QKeySequence::MoveToNextChar,
         "a" + Emoji + "b", 5, 5},
        {"left over a surrogate pair", "a" + Emoji + "b", 5, 5, QKeySequence::MoveToPreviousChar,
         "a" + Emoji + "b", 1, 1},
        {"next word", words, 0, 0, QKeySequence::MoveToNextWord, words, 6, 6},
        {"previous word", words, 9, 9, QKeySequence::MoveToPreviousWord, words, 6, 6},
        {"select next word", words, 6, 6, QKeySequence::SelectNextWord, words, 6, 11},
        {"down keeps the column", two, 2, 2, QKeySequence::MoveToNextLine, two, 9, 9},
        {"up keeps the column", two, 11, 11, QKeySequence::MoveToPreviousLine, two, 4, 4},
        {"shift down selects", two, 2, 2, QKeySequence::SelectNextLine, two, 2, 9},
        {"end of row", two, 2, 2, QKeySequence::MoveToEndOfLine, two, 6, 6},
        {"start of row", two, 10, 10, QKeySequence::MoveToStartOfLine, two, 7, 7},
        {"end of text", two, 2, 2, QKeySequence::MoveToEndOfDocument, two, 13, 13},
        {"start of text", two, 10, 10, QKeySequence::MoveToStartOfDocument, two, 0, 0},
        {"select to end of text", two, 2, 2, QKeySequence::SelectEndOfDocument, two, 2, 13},
        {"select all", two, 3, 3, QKeySequence::SelectAll, two, 0, 13},
    });
}

} // namespace
} // namespace quillorn
