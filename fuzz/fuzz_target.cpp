// One libFuzzer target: the build compiles this file once for each target in targets.txt, with
// QUILLORN_FUZZ_CHECK naming its check in tests/oracles/fuzz_checks.h.

#include "oracles/fuzz_checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define QUILLORN_STRING(name) #name
#define QUILLORN_NAME_OF(name) QUILLORN_STRING(name)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string mismatch = quillorn::oracle::fuzz_check::QUILLORN_FUZZ_CHECK(
        {reinterpret_cast<const char*>(data), size});
    if (!mismatch.empty()) {
        std::fprintf(stderr, "%s: %s\n", QUILLORN_NAME_OF(QUILLORN_FUZZ_CHECK), mismatch.c_str());
        std::abort();
    }
    return 0;
}
