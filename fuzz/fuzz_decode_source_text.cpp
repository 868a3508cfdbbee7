// A byte-order-mark choice, then file bytes; DecodeSourceText must give what the plain
// reference decoder gives (see CompareDecode).
#include "oracles/decode_oracle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string mismatch =
        quillorn::oracle::CompareDecode({reinterpret_cast<const char*>(data), size});
    if (!mismatch.empty()) {
        std::fprintf(stderr, "DecodeSourceText: %s\n", mismatch.c_str());
        std::abort();
    }
    return 0;
}
