#pragma once
// A text's form on the Windows clipboard: UTF-16, every '\n' written as CR LF, made in one pass
// straight into memory sized for it beforehand, with no copy in between.

#include <cstddef>
#include <string_view>

namespace quillorn::utf16_crlf {

// UTF-16 units of `text` in that form, without a terminating zero. On valid UTF-8 a character
// beyond the BMP counts two (a surrogate pair); each ill-formed sequence counts as the U+FFFD
// that Write puts in its place.
std::size_t Size(std::string_view text) noexcept;

// Writes that form of `text` into out[0, capacity). True when it filled exactly that: with any
// other capacity it returns false, having written nothing beyond out[capacity - 1].
// Ill-formed UTF-8 becomes U+FFFD: a lead byte and the continuation bytes after it that do not
// make one valid character give one (two for a lead byte of 0xF0 and above); continuation bytes
// without a lead byte are left out.
bool Write(std::string_view text, char16_t* out, std::size_t capacity) noexcept;

} // namespace quillorn::utf16_crlf
