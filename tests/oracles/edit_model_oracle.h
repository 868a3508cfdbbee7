/*
 * Predicts what an edit should do to a string, its selection and its undo history, then checks a
 * real model against the prediction step by step. The plain model keeps its history as a list of
 * steps holding the removed and inserted bytes, split by a counter into applied and redoable ones.
 * The run turns bytes into operations, works out the affected range from the plain model before
 * changing it, applies the operation to both and compares the reported change, text, selection and
 * undo state. It ends by walking both histories to the end, back to the start and forward again.
 */
#pragma once
// A plain edit model over a std::string, written the slow, obvious way (a Backspace run prepends
// to a string), and a run that holds an EditModel against it. Shared by the unit tests and the
// fuzz target.

#include "text/edit_model.h"
#include "text/utf8.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillorn::oracle {

// Tests for the top bits 10: 0xA9 & 0xC0 is 0x80, a continuation byte, while the lead 0xC3 gives
// 0xC0. The cast keeps the test independent of whether char is signed.
inline bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// Counts at lead bytes only. A lead of 0xF0 or above starts a code point beyond U+FFFF, which
// takes a surrogate pair, so the four bytes F0 9F 98 80 count 2, and "e\xCC\x81" counts 1 + 1 + 0
// = 2.
inline std::size_t Utf16Units(std::string_view s) {
    std::size_t units = 0;
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        units += IsContinuation(c) ? 0 : u >= 0xF0u ? 2 : 1;
    }
    return units;
}

struct PlainEditModel {
    // Undo puts removed in place of inserted at pos, and redo does the reverse. For a merged run,
    // before stays the selection that preceded its first edit, so one undo goes back past the
    // whole run.
    struct Step {
        std::size_t pos = 0;
        std::string removed, inserted;
        Selection before;
        EditKind kind = EditKind::Other;
    };
    std::string text;
    Selection selection;
    std::vector<Step> steps;
    // Steps below this index are applied and can be undone; those from it on wait for redo. It
    // never exceeds steps.size().
    std::size_t done = 0;
    // Whether the next Replace may grow the last step. An edit of a kind other than Other sets it;
    // moving the selection, undo, redo and SetText clear it. A refused Replace leaves it as it
    // was.
    bool mergeable = false;
    bool readOnly = false;

    // On valid UTF-8: back over continuation bytes, however many.
    std::size_t CharacterStart(std::size_t pos) const {
        // A position past the end becomes the end, which counts as a character start. With the two
        // bytes of "\xC3\xA9", 1 gives 0 and 9 gives 2.
        pos = std::min(pos, text.size());
        while (pos > 0 && pos < text.size() && IsContinuation(text[pos]))
            --pos;
        return pos;
    }
    // Drops the history, so the new text is where undo stops. Works in read-only mode too, and
    // leaves that mode unchanged.
    void SetText(std::string t) {
        text = std::move(t);
        selection = {};
        steps.clear();
        done = 0;
        mergeable = false;
    }
    // Anchor and caret are rounded separately and keep their order, so a selection may run
    // backwards. Even a move to the same place ends a merging run.
    void Select(std::size_t anchor, std::size_t caret) {
        selection = {CharacterStart(anchor), CharacterStart(caret)};
        mergeable = false;
    }
    // Needs pos within the text, since substr throws beyond it. Returns false, with nothing
    // changed, when read-only or when there is nothing to remove or insert.
    bool Replace(std::size_t pos, std::size_t len, std::string_view with, EditKind kind) {
        if (readOnly || (len == 0 && with.empty()))
            return false;
        bool merged = false;
        if (mergeable && done == steps.size() && done > 0) {
            Step& last = steps.back();
            // Typing joins only right after what the step inserted: a step at 3 holding "ab" takes
            // "c" at 5 and becomes "abc".
            if (kind == EditKind::Typing && last.kind == kind && len == 0 &&
                pos == last.pos + last.inserted.size()) {
                last.inserted += with;
                merged = true;
            } else if (kind == EditKind::BackwardDelete && last.kind == kind && with.empty() &&
                       pos + len == last.pos) {
                // Backspacing moves left, so the new bytes go in front and pos moves with them. In
                // "abc", removing "c" at 2 and then "b" at 1 leaves removed as "bc" and pos as 1.
                last.removed.insert(0, text.substr(pos, len));
                last.pos = pos;
                merged = true;
            } else if (kind == EditKind::ForwardDelete && last.kind == kind && with.empty() &&
                       pos == last.pos + last.inserted.size()) {
                // Deleting forward leaves the position in place while later text slides up to it,
                // so the removed bytes are appended in text order.
                last.removed += text.substr(pos, len);
                merged = true;
            }
        }
        if (!merged) {
            // A new step discards the steps waiting for redo. It must be recorded before the text
            // and selection change below, because it saves the bytes being removed and the old
            // selection.
            steps.resize(done);
            steps.push_back({pos, text.substr(pos, len), std::string(with), selection, kind});
            done = steps.size();
        }
        text.replace(pos, len, with);
        selection = Selection::At(pos + with.size());
        mergeable = kind != EditKind::Other;
        return true;
    }
    bool Undo() {
        if (readOnly || done == 0)
            return false;
        // The step stays in the list so that Redo can apply it again; only the counter moves.
        const Step& s = steps[--done];
        text.replace(s.pos, s.inserted.size(), s.removed);
        selection = {std::min(s.before.anchor, text.size()), std::min(s.before.caret, text.size())};
        mergeable = false;
        return true;
    }
    bool Redo() {
        if (readOnly || done == steps.size())
            return false;
        const Step& s = steps[done++];
        text.replace(s.pos, s.removed.size(), s.inserted);
        // Redo leaves the selection at the end of the inserted bytes, as the edit itself did,
        // while Undo brings back the one saved before it.
        selection = Selection::At(s.pos + s.inserted.size());
        mergeable = false;
        return true;
    }
};

// Reads a fuzzer's bytes as a sequence of edits, selection moves, undos and redos, applies them
// to an EditModel and to the plain model, and gives the first difference, or "". The texts are
// valid UTF-8 built from a small alphabet, as the boxes only ever hold valid UTF-8. At the end
// undoing everything must give the text the history started from, and redoing everything the
// final text.
inline std::string RunEdits(std::string_view data) {
    // Bounds the work for one input; bytes left after this many steps are ignored.
    constexpr std::size_t MaxSteps = 64;
    std::size_t at = 0;
    // Gives 0 once the data is used up, so an operation begun on the last byte can still finish.
    // An operation byte of 0 at the very end types one "a".
    const auto next = [&]() -> unsigned {
        return at < data.size() ? static_cast<unsigned char>(data[at++]) : 0u;
    };
    // n counts alphabet entries, not code points: the last entry is a letter with a combining
    // accent, two code points in three bytes. The others cover encoded lengths of one to four
    // bytes.
    const auto characters = [&](std::size_t n) {
        static constexpr std::string_view Alphabet[] = {
            "a", "b", " ", "\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\t", "e\xCC\x81"};
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += Alphabet[next() % std::size(Alphabet)];
        return s;
    };
    // A character start of the plain text, picked by the next byte.
    const auto start = [&](const std::string& text) {
        std::vector<std::size_t> starts;
        // The end of the text is included, so the list has an entry even for an empty text and the
        // modulo below never divides by zero.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || !IsContinuation(text[i]))
                starts.push_back(i);
        }
        return starts[next() % starts.size()];
    };

    EditModel model;
    PlainEditModel plain;
    std::string startText; // the text the undo history begins at
    const auto describe = [](std::size_t step, const std::string& what) {
        return "step " + std::to_string(step) + " (" + what + "): ";
    };
    for (std::size_t step = 0; step < MaxSteps && at < data.size(); ++step) {
        const unsigned op = next() % 14;
        std::string what;
        std::optional<Change> change;
        bool expected = false; // whether the plain model changed the text
        // The plain model is changed before the checks run, so they need these copies of the
        // earlier text and selection.
        const std::string before = plain.text;
        const Selection selectionBefore = plain.selection;
        std::size_t pos = 0, len = 0;
        std::string inserted;
        switch (op) {
        case 0:
        case 1: {
            inserted = characters(1 + next() % 3);
            what = "Type '" + inserted + "'";
            pos = plain.selection.Start();
            len = plain.selection.End() - pos;
            change = model.Type(inserted);
            // Typing over a selection counts as Other, so it neither joins an earlier run nor lets
            // later typing join it.
            expected =
                plain.Replace(pos, len, inserted, len == 0 ? EditKind::Typing : EditKind::Other);
            break;
        }
        case 2:
        case 3: {
            what = "Backspace";
            pos = plain.selection.Start();
            len = plain.selection.End() - pos;
            EditKind kind = EditKind::Other;
            // At the start of the text with nothing selected, len stays 0 and both models must
            // refuse. Otherwise the whole character before the caret goes: in "a\xE2\x82\xAC" with
            // the caret at 4, from is 1 and len is 3.
            if (len == 0 && pos > 0) {
                const std::size_t from = plain.CharacterStart(pos - 1);
                len = pos - from;
                pos = from;
                kind = EditKind::BackwardDelete;
            }
            change = model.Backspace();
            expected = plain.Replace(pos, len, {}, kind);
            break;
        }
        case 4: {
            // Delete up to a later character start, as a cluster may hold several.
            pos = plain.selection.Start();
            len = plain.selection.End() - pos;
            EditKind kind = EditKind::Other;
            std::size_t clusterEnd = pos;
            // The end is passed to the model, which does not work it out here. For "e\xCC\x81"
            // from 0, one character ends at 1 and two end at 3. With a selection, the end is just
            // its start and the selection is what must go.
            if (len == 0 && pos < plain.text.size()) {
                const unsigned characters = 1 + next() % 2;
                for (unsigned i = 0; i < characters && clusterEnd < plain.text.size(); ++i) {
                    ++clusterEnd;
                    while (clusterEnd < plain.text.size() && IsContinuation(plain.text[clusterEnd]))
                        ++clusterEnd;
                }
                len = clusterEnd - pos;
                kind = EditKind::ForwardDelete;
            }
            what = "Delete to " + std::to_string(clusterEnd);
            change = model.Delete(clusterEnd);
            expected = plain.Replace(pos, len, {}, kind);
            break;
        }
        case 5:
        case 6: {
            // The modulo lets offsets reach two past the end of the text, and they may fall inside
            // a character, so both models must clamp and round alike.
            const std::size_t anchor = (next() * 7u) % (plain.text.size() + 3);
            const std::size_t caret = (next() * 7u) % (plain.text.size() + 3);
            what = "Select " + std::to_string(anchor) + ".." + std::to_string(caret);
            const SelectionChange moved = model.Select(anchor, caret);
            plain.Select(anchor, caret);
            if (moved.before != selectionBefore || moved.after != plain.selection)
                return describe(step, what) + "selection change differs";
            break;
        }
        case 7:
            what = "Undo";
            change = model.Undo();
            expected = plain.Undo();
            break;
        case 8:
            what = "Redo";
            change = model.Redo();
            expected = plain.Redo();
            break;
        case 9: {
            // An edit of any kind anywhere, as an input method or a word delete makes one.
            pos = start(plain.text);
            // Taking the larger of the two starts keeps the range from running backwards; it may
            // be empty. The kind below is drawn separately, so it need not suit the shape of the
            // edit.
            const std::size_t end = std::max(pos, start(plain.text));
            len = end - pos;
            inserted = next() % 2 ? characters(next() % 3) : std::string();
            const auto kind = static_cast<EditKind>(next() % 4);
            what = "Replace " + std::to_string(pos) + "+" + std::to_string(len);
            change = model.Replace(pos, len, inserted, kind);
            expected = plain.Replace(pos, len, inserted, kind);
            break;
        }
        case 10: {
            inserted = characters(next() % 4);
            what = "ReplaceSelection '" + inserted + "'";
            pos = plain.selection.Start();
            len = plain.selection.End() - pos;
            change = model.ReplaceSelection(inserted);
            expected = plain.Replace(pos, len, inserted, EditKind::Other);
            break;
        }
        case 11:
            what = "SetText";
            startText = characters(next() % 12);
            change = model.SetText(startText);
            plain.SetText(startText);
            // SetText must report a change even when the text is the same or the model is
            // read-only, and the change must cover all of the old text.
            expected = true;
            pos = 0;
            len = before.size();
            inserted = startText;
            break;
        case 12:
            what = "ReadOnly";
            plain.readOnly = !plain.readOnly;
            model.SetReadOnly(plain.readOnly);
            break;
        default:
            what = "CountUtf16";
            model.CountUtf16(next() % 2 == 1);
            break;
        }
        const std::string prefix = describe(step, what);
        if (change.has_value() != expected)
            return prefix + (expected ? "no change reported" : "a change reported for none");
        if (change) {
            if (change->before != selectionBefore || change->after != plain.selection)
                return prefix + "the change's selections differ";
            // Undo and redo leave pos, len and inserted at their defaults, so only the comparison
            // of the texts below can judge their ranges.
            if (op != 7 && op != 8 &&
                (change->pos != pos || change->removed != len ||
                 change->inserted != inserted.size()))
                return prefix + "the change's bytes differ";
            // Undo and redo: what changed is wherever the texts differ, and no further.
            if (change->pos + change->removed > before.size())
                return prefix + "the change reaches past the text";
            // The check above keeps this subtraction from wrapping. The text before the change and
            // the tail after it must be untouched, and the sizes must add up: for "abc" with one
            // byte at 1 replaced by two, the tail is 1 and the new size 4.
            const std::size_t tail = before.size() - change->pos - change->removed;
            if (before.compare(0, change->pos, plain.text, 0, change->pos) != 0 ||
                change->pos + change->inserted + tail != plain.text.size() ||
                before.compare(before.size() - tail, tail, plain.text, plain.text.size() - tail,
                               tail) != 0)
                return prefix + "the change does not cover the edit";
            // Position and removed units are counted in the old text, inserted units in the new
            // one, where those bytes now are.
            if (change->hasUtf16 &&
                (change->utf16Pos != Utf16Units(std::string_view(before).substr(0, change->pos)) ||
                 change->utf16Removed !=
                     Utf16Units(std::string_view(before).substr(change->pos, change->removed)) ||
                 change->utf16Inserted !=
                     Utf16Units(
                         std::string_view(plain.text).substr(change->pos, change->inserted))))
                return prefix + "the change's UTF-16 counts differ";
        }
        if (model.Text().Text() != plain.text)
            return prefix + "text '" + model.Text().Text() + "' expected '" + plain.text + "'";
        if (model.Selected() != plain.selection)
            return prefix + "selection " + std::to_string(model.Anchor()) + ".." +
                   std::to_string(model.Caret()) + " expected " +
                   std::to_string(plain.selection.anchor) + ".." +
                   std::to_string(plain.selection.caret);
        for (const std::size_t p : {model.Anchor(), model.Caret()}) {
            if (p < plain.text.size() && IsContinuation(plain.text[p]))
                return prefix + "selection inside a character at " + std::to_string(p);
        }
        // Compared in read-only mode too, so there the model must still report the history it
        // holds, although undo and redo refuse to run.
        if (model.CanUndo() != (plain.done > 0) ||
            model.CanRedo() != (plain.done < plain.steps.size()))
            return prefix + "undo or redo offered wrongly";
    }
    // Everything redone, then undone step by step back to where the history began, then
    // redone again.
    model.SetReadOnly(false);
    // Read-only mode left on by the last steps would make Undo and Redo refuse, and the loops
    // below would end without walking the history.
    plain.readOnly = false;
    const auto same = [&](const char* phase) -> std::string {
        if (model.Text().Text() != plain.text || model.Selected() != plain.selection)
            return std::string(phase) + ": text '" + model.Text().Text() + "' expected '" +
                   plain.text + "'";
        return {};
    };
    while (plain.Redo()) {
        if (!model.Redo())
            return "redo refused at the end";
    }
    const std::string finalText = plain.text;
    if (std::string wrong = same("redoing what was left"); !wrong.empty())
        return wrong;
    // The plain model decides how many steps there are. A model with fewer is caught by its
    // refusal, one with more by CanUndo after the loop.
    while (plain.Undo()) {
        if (!model.Undo())
            return "undo refused before the start";
        if (std::string wrong = same("undoing everything"); !wrong.empty())
            return wrong;
    }
    // Each undo has already matched the two models, so comparing the plain text with startText
    // also checks the plain model's own history.
    if (model.CanUndo() || plain.text != startText)
        return "undoing everything gives '" + model.Text().Text() + "' expected '" + startText +
               "'";
    while (plain.Redo()) {
        if (!model.Redo())
            return "redo refused";
        if (std::string wrong = same("redoing everything"); !wrong.empty())
            return wrong;
    }
    if (model.CanRedo() || plain.text != finalText)
        return "redoing everything gives '" + model.Text().Text() + "' expected '" + finalText +
               "'";
    return {};
}

} // namespace quillorn::oracle
