#pragma once
// Bytes written as hexadecimal pairs ("EF BB BF "), so that a failed comparison of texts shows
// every byte, the invisible and the ill-formed ones too.

#include <string>
#include <string_view>

namespace quillorn::testing {

inline std::string HexDump(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        s += digits[b >> 4];
        s += digits[b & 0xF];
        s += ' ';
    }
    return s;
}

} // namespace quillorn::testing
