#pragma once
// Where a line is cut for layout. A line up to SliceBytes long is one slice; a longer one is cut
// into slices of about SliceBytes, so that a very long line costs only the slices on screen.
// Each slice starts a new row on screen, so a cut goes just after a blank when one is near.

#include "text/text_buffer.h"

#include <cstddef>

namespace quillorn {

// A line longer than this is laid out in slices of about this many bytes.
inline constexpr std::size_t SliceBytes = 4096;
// How far back from a slice's nominal start a blank is looked for.
inline constexpr std::size_t SliceSearch = 256;
// No slice: before the first or after the last.
inline constexpr std::size_t NoSlice = static_cast<std::size_t>(-1);

// Bytes [start, end) of one line, never holding its '\n'. The slices of a line tile it exactly,
// and each starts on a character start; an empty line is one empty slice.
struct LineSlice {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const LineSlice&, const LineSlice&) = default;
};

// The slice that holds byte `pos` (0 <= pos <= Size()); a line's '\n', and the text's end, belong
// to its last slice. Reads at most a few hundred bytes, never the line.
LineSlice SliceAt(const TextBuffer& text, std::size_t pos);
// Where the slice after `slice` starts: its line's next slice, or the next line's first; NoSlice
// after the last.
std::size_t NextSliceStart(const TextBuffer& text, LineSlice slice);
// Where the slice before the one starting at `start` starts; NoSlice before the first.
std::size_t PreviousSliceStart(const TextBuffer& text, std::size_t start);

} // namespace quillorn
