#pragma once
// Turns the bytes of a source file into the text a text box shows.

#include <string>
#include <string_view>

namespace quillorn {

// Decodes a whole file into UTF-8 text whose line breaks are single '\n' bytes.
//
// A leading byte order mark picks the encoding (FF FE UTF-16 LE, FE FF UTF-16 BE, EF BB BF
// UTF-8) and is dropped; without one the bytes are UTF-8 as they stand. Each ill-formed
// UTF-8 sequence (a maximal subpart) and each unpaired UTF-16 surrogate becomes one '?'. A
// character cut by the end of the file, and an odd last byte in UTF-16, are dropped. A zero
// character ends the text. CR LF, LF and a lone CR all become '\n'; nothing else changes.
//
// One pass and one allocation; throws only std::bad_alloc.
std::string DecodeSourceText(std::string_view bytes);
// The same, decoding UTF-8 in the bytes' own storage (no second buffer for a large file);
// UTF-16 still gets a buffer of its own.
std::string DecodeSourceText(std::string&& bytes);

} // namespace quillorn
