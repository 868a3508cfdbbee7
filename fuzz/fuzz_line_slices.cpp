// Texts of long lines sliced by SliceAt and by a plain reference; every slice of every line must
// agree, start on a character and tile its line (see CheckSlices).
#include "oracles/line_slices_oracle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string mismatch =
        quillorn::oracle::CheckSlices({reinterpret_cast<const char*>(data), size});
    if (!mismatch.empty()) {
        std::fprintf(stderr, "LineSlices: %s\n", mismatch.c_str());
        std::abort();
    }
    return 0;
}
