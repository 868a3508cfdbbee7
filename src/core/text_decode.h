#pragma once
// Turns the bytes of a source file into the text a text box shows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillorn {

// The rules, for a whole file or one read chunk by chunk:
//
// A leading byte order mark picks the encoding (FF FE UTF-16 LE, FE FF UTF-16 BE, EF BB BF
// UTF-8) and is dropped; without one the bytes are UTF-8 as they stand. Each ill-formed
// UTF-8 sequence (a maximal subpart) and each unpaired UTF-16 surrogate becomes one '?'. A
// character cut by the end of the file, and an odd last byte in UTF-16, are dropped. A zero
// character ends the text. CR LF, LF and a lone CR all become '\n'; nothing else changes. The
// result is UTF-8 whose line breaks are single '\n' bytes.

// Decodes a file's bytes as they arrive, in chunks of any size: a character, a surrogate pair, a
// CR LF or the byte order mark cut by the end of a chunk waits for the next one, so that the text
// is the same however the file is cut. Throws nothing.
class SourceDecoder {
public:
    // The most text bytes Decode writes for the next `n` bytes of the file (and Finish for 0).
    std::size_t MaxOutput(std::size_t n) const noexcept;
    // The most text bytes a whole file of `n` bytes gives, as far as the bytes decoded so far
    // tell: one per byte once the file is known to be UTF-8, three per two bytes for UTF-16.
    std::uint64_t MaxTextSize(std::uint64_t n) const noexcept;

    // Decodes the next bytes of the file to `out`, which has room for MaxOutput(bytes.size());
    // gives the end of what it wrote.
    char* Decode(std::string_view bytes, char* out) noexcept;
    // The file has ended: whatever still waits is written (a lone CR) or dropped (a cut
    // character, an odd byte); `out` has room for MaxOutput(0).
    char* Finish(char* out) noexcept;
    // The file's first bytes have told its encoding (they may not have, after fewer than three).
    bool EncodingKnown() const noexcept { return encoding_ != Encoding::Unknown; }
    // A zero character has ended the text: later bytes change nothing and need not be read.
    bool Ended() const noexcept { return ended_; }

private:
    enum class Encoding : std::uint8_t { Unknown, Utf8, Utf16LE, Utf16BE };

    char* DecodeWithHeld(std::string_view& bytes, char* out) noexcept;
    char* DecodeBody(std::string_view bytes, char* out, bool atEnd) noexcept;
    bool PickEncoding(bool atEnd) noexcept;

    Encoding encoding_ = Encoding::Unknown;
    bool ended_ = false;
    // Bytes that wait for the next chunk: at most three (a cut UTF-8 sequence, a high surrogate
    // and an odd byte, the start of a byte order mark).
    unsigned char held_[4] = {};
    std::size_t heldSize_ = 0;
};

// Decodes a whole file. One pass and one allocation; throws only std::bad_alloc.
std::string DecodeSourceText(std::string_view bytes);

} // namespace quillorn
