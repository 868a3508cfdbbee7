// A sequence of edits and questions applied to a TextBuffer and to a plain string; after each
// step every row, position and UTF-16 count must agree (see RunOperations).
#include "oracles/text_buffer_oracle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string mismatch =
        quillorn::oracle::RunOperations({reinterpret_cast<const char*>(data), size});
    if (!mismatch.empty()) {
        std::fprintf(stderr, "TextBuffer: %s\n", mismatch.c_str());
        std::abort();
    }
    return 0;
}
