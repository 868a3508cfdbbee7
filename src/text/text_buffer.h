#pragma once
// The text a text box holds: UTF-8 whose line breaks are single '\n' bytes, kept so that an edit
// anywhere costs about what the edit itself costs, whatever the size of the text, and so that the
// line filter reads its lines in place.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillorn {

struct TextStore;

// A text shared without a copy: `text` stays readable, unchanged, for as long as `owner` is held.
struct SharedText {
    std::shared_ptr<const void> owner;
    std::string_view text;
};

// Positions are byte offsets into the UTF-8 text, 0..Size(). The view puts the caret and edits
// only on character boundaries, but the buffer itself takes any bytes.
//
// A line is the text between two '\n' bytes (or the text's start or end): there are
// BreakCount() + 1 of them, numbered from 0, the last one empty when the text ends in a break
// (or is empty). LineStart, LineEnd and LineOf answer in those. The commands read the same lines
// through Count() and Line(j), a line source for SimplifyLines, with one difference: a break at
// the very end starts no further line there, and empty text has no line.
class TextBuffer {
public:
    TextBuffer();
    explicit TextBuffer(std::string text);
    ~TextBuffer();
    TextBuffer(TextBuffer&&) noexcept;
    TextBuffer& operator=(TextBuffer&&) noexcept;
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // Replaces the whole text, taking over the string's storage without copying it.
    void Assign(std::string text);
    // Replaces the whole text with a loaded one, taking over its bytes and indexes as they are.
    void Assign(TextStore loaded);
    void Clear();
    // The whole text, shared without a copy, while it is still stored as Assign gave it: edits,
    // later Assigns and the buffer's end leave the shared bytes as they are. Nothing once an
    // edit has touched the text, even one undone since.
    std::optional<SharedText> Shared() const;

    std::size_t Size() const noexcept;
    bool Empty() const noexcept { return Size() == 0; }

    // Number of '\n' bytes in the text.
    std::size_t BreakCount() const noexcept;
    // Lines as the commands see them.
    std::size_t Count() const noexcept;
    // Line j without its break, for 0 <= j <= BreakCount(); empty past the end. The view stays
    // valid until the next edit, Assign or Clear. A line that is not stored in one piece is
    // assembled into scratch storage owned by the buffer, which the next such call may reuse.
    std::string_view Line(std::size_t j) const;
    // Where line j starts, and where it ends (the offset of its '\n', or Size() for the last
    // line), for 0 <= j <= BreakCount().
    std::size_t LineStart(std::size_t j) const;
    std::size_t LineEnd(std::size_t j) const;
    // The line that holds byte `pos`, for 0 <= pos <= Size(); a '\n' belongs to the line it
    // ends, and Size() to the last line.
    std::size_t LineOf(std::size_t pos) const;

    // The byte at `pos` < Size().
    char At(std::size_t pos) const;
    // Bytes [pos, pos + len), clipped to the text.
    std::string Text(std::size_t pos, std::size_t len) const;
    std::string Text() const { return Text(0, Size()); }
    // Copies bytes [pos, pos + len), clipped to the text, to `out`; returns how many it copied.
    std::size_t CopyTo(std::size_t pos, std::size_t len, char* out) const;
    // Calls f(std::string_view) for the stored pieces that make up [pos, pos + len), in order,
    // clipped to the text; no copy.
    template <typename F> void ForEachChunk(std::size_t pos, std::size_t len, F&& f) const;

    // Inserts `text` before byte `pos` (pos <= Size()).
    void Insert(std::size_t pos, std::string_view text);
    // Removes bytes [pos, pos + len), clipped to the text.
    void Erase(std::size_t pos, std::size_t len);

    // The text counted in UTF-16 code units, the way Qt and assistive tools count characters.
    // Every byte that is not a UTF-8 continuation byte (10xxxxxx) counts as one unit, and a lead
    // byte of a four-byte sequence (11110xxx and above) as two; on valid UTF-8 this is exactly
    // the UTF-16 length. Costs grow with the log of the text size, never with the text.
    std::size_t Utf16Size() const noexcept;
    // UTF-16 units in bytes [0, pos).
    std::size_t Utf16Offset(std::size_t pos) const;
    // The smallest byte offset whose Utf16Offset is at least `units` and that does not fall on a
    // continuation byte; Size() when `units` >= Utf16Size(). A count that falls inside a
    // surrogate pair gives the position after that character.
    std::size_t ByteOffset(std::size_t units) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    // Chunk access for ForEachChunk without exposing the layout: the stored run that holds `pos`
    // (pos < Size()), starting at pos.
    std::string_view ChunkAt(std::size_t pos) const;
};

template <typename F> void TextBuffer::ForEachChunk(std::size_t pos, std::size_t len, F&& f) const {
    const std::size_t size = Size();
    if (pos >= size)
        return;
    std::size_t end = len > size - pos ? size : pos + len;
    while (pos < end) {
        std::string_view chunk = ChunkAt(pos);
        if (chunk.size() > end - pos)
            chunk = chunk.substr(0, end - pos);
        f(chunk);
        pos += chunk.size();
    }
}

} // namespace quillorn
