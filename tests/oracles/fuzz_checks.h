#pragma once
// The check behind each fuzz target, named as the target is in fuzz/targets.txt. The fuzzer feeds
// it its inputs and the regressions replay the inputs a fuzzer once failed on; each check answers
// "" or what disagreed. A target listed without its check here does not build.

#include "oracles/decode_oracle.h"
#include "oracles/edit_model_oracle.h"
#include "oracles/line_filter_oracle.h"
#include "oracles/line_slices_oracle.h"
#include "oracles/text_buffer_oracle.h"

namespace quillorn::oracle::fuzz_check {

// The bytes are one first field; the grammar must agree with the reference on the value or on
// the refusal and its message.
constexpr auto parse_frequency = CompareParse;

// Two bytes of band ticks, then a source text; the filter must leave the same lines and stop
// on the same field as one pass per band would.
constexpr auto simplify_lines = CompareSimplify;

// A sequence of edits and questions applied to a TextBuffer and to a plain string; after each
// step every row, position and UTF-16 count must agree (see RunOperations).
constexpr auto text_buffer = RunOperations;

// A byte-order-mark and piece-size choice, then file bytes; decoding whole, decoding in pieces
// and loading in pieces with the indexes must give what the plain reference decoder gives (see
// CompareDecode).
constexpr auto decode_source_text = CompareDecode;

// Edits, selection moves, Backspace and Delete runs, undo and redo applied to an EditModel and to
// a plain model over a std::string; every step must agree (see RunEdits).
constexpr auto edit_model = RunEdits;

// Texts of long lines sliced by SliceAt and by a plain reference; every slice of every line must
// agree, start on a character and tile its line (see CheckSlices).
constexpr auto line_slices = CheckSlices;

} // namespace quillorn::oracle::fuzz_check
