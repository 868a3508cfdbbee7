// Edits, selection moves, Backspace and Delete runs, undo and redo applied to an EditModel and to
// a plain model over a std::string; every step must agree (see RunEdits).
#include "oracles/edit_model_oracle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string mismatch =
        quillorn::oracle::RunEdits({reinterpret_cast<const char*>(data), size});
    if (!mismatch.empty()) {
        std::fprintf(stderr, "EditModel: %s\n", mismatch.c_str());
        std::abort();
    }
    return 0;
}
