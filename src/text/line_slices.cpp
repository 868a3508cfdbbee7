#include "text/line_slices.h"

#include "text/utf8.h"

#include <algorithm>

namespace quillorn {
namespace {

// Where a slice of the line [lineStart, lineEnd) begins when its nominal start is `p`: just
// after the last blank in the SliceSearch bytes before p, so that slices rarely cut a word;
// failing that, at p moved back to a character start.
std::size_t CutNear(const TextBuffer& text, std::size_t p, std::size_t lineStart) {
    const std::size_t from = p - std::min(SliceSearch, p - lineStart);
    char before[SliceSearch];
    const std::size_t n = text.CopyTo(from, p - from, before);
    for (std::size_t i = n; i-- > 0;) {
        if (before[i] == ' ' || before[i] == '\t')
            return from + i + 1;
    }
    return utf8::CharacterStart(text, p, lineStart);
}

} // namespace

LineSlice SliceAt(const TextBuffer& text, std::size_t pos) {
    const std::size_t line = text.LineOf(pos);
    const std::size_t lineStart = text.LineStart(line);
    const std::size_t lineEnd = text.LineEnd(line);
    if (lineEnd - lineStart <= SliceBytes)
        return {lineStart, lineEnd};
    // Slice k is nominally [k * SliceBytes, (k + 1) * SliceBytes) into the line; cutting near
    // a blank may leave pos in the next slice.
    std::size_t k = (pos >= lineEnd ? lineEnd - lineStart - 1 : pos - lineStart) / SliceBytes;
    for (;;) {
        LineSlice slice;
        slice.start = k == 0 ? lineStart : CutNear(text, lineStart + k * SliceBytes, lineStart);
        const std::size_t cut = lineStart + (k + 1) * SliceBytes;
        slice.end = cut >= lineEnd ? lineEnd : CutNear(text, cut, lineStart);
        if (pos < slice.end || slice.end == lineEnd)
            return slice;
        ++k;
    }
}

std::size_t NextSliceStart(const TextBuffer& text, LineSlice slice) {
    const std::size_t lineEnd = text.LineEnd(text.LineOf(slice.start));
    if (slice.end < lineEnd)
        return slice.end;
    return lineEnd < text.Size() ? lineEnd + 1 : NoSlice;
}

std::size_t PreviousSliceStart(const TextBuffer& text, std::size_t start) {
    return start == 0 ? NoSlice : SliceAt(text, start - 1).start;
}

} // namespace quillorn
