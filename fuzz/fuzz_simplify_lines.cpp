// Two bytes of band ticks, then a source text; the filter must leave the same lines and stop
// on the same field as one pass per band would.
#include "oracles/line_filter_oracle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string mismatch =
        quillorn::oracle::CompareSimplify({reinterpret_cast<const char*>(data), size});
    if (!mismatch.empty()) {
        std::fprintf(stderr, "SimplifyLines: %s\n", mismatch.c_str());
        std::abort();
    }
    return 0;
}
