// The bytes are one first field; the grammar must agree with the reference on the value or on
// the refusal and its message.
#include "oracles/line_filter_oracle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string mismatch =
        quillorn::oracle::CompareParse({reinterpret_cast<const char*>(data), size});
    if (!mismatch.empty()) {
        std::fprintf(stderr, "ParseFrequencyField: %s\n", mismatch.c_str());
        std::abort();
    }
    return 0;
}
