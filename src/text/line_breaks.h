#pragma once
// Line breaks at the text's edges: CR LF, LF and CR each folded to one '\n' on the way in, and
// every '\n' written as CR LF on the way out (the clipboard's form).

#include "text/text_buffer.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quillorn::line_breaks {

// Folds CR LF, LF and CR into single '\n' bytes, in one pass.
std::string Fold(std::string_view text);

// Bytes that `text` takes with every '\n' as CR LF.
std::size_t CrLfSize(std::string_view text) noexcept;
// Copies `text` to `out` with every '\n' as CR LF; returns the end of what it wrote.
char* AppendCrLf(std::string_view text, char* out) noexcept;

// Reads a text's CR LF form piece by piece, in one pass: the bytes AppendCrLf writes, cut
// wherever the pieces end, a CR LF too. The text must outlive the reader.
class CrLfReader {
public:
    explicit CrLfReader(std::string_view text) noexcept : rest_(text) {}
    // Copies the next bytes, at most `capacity` (> 0), to `out`; returns how many, 0 at the end.
    std::size_t Read(char* out, std::size_t capacity) noexcept;

private:
    std::string_view rest_;
    bool lfOwed_ = false; // a CR went out at the end of the last piece, its LF not yet
};

// The same for bytes [start, end) of a buffer (start <= end <= Size()). The size costs two line
// look-ups, never a scan.
std::size_t CrLfSize(const TextBuffer& text, std::size_t start, std::size_t end);
char* CopyCrLf(const TextBuffer& text, std::size_t start, std::size_t end, char* out);

} // namespace quillorn::line_breaks
