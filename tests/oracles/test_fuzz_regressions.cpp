// Inputs the fuzzers once failed on, replayed against the same references the fuzzers use. Each
// file holds a fuzzer's raw input; the folder name says which target it was fed to.

#include "oracles/decode_oracle.h"
#include "oracles/edit_model_oracle.h"
#include "oracles/line_filter_oracle.h"
#include "oracles/line_slices_oracle.h"
#include "oracles/text_buffer_oracle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace quillorn {
namespace {

TEST(FuzzRegressions, Replay) {
    struct Target {
        std::string_view folder;
        std::string (*compare)(std::string_view);
    };
    const Target targets[] = {
        {"parse_frequency", oracle::CompareParse}, {"simplify_lines", oracle::CompareSimplify},
        {"text_buffer", oracle::RunOperations},    {"decode_source_text", oracle::CompareDecode},
        {"edit_model", oracle::RunEdits},          {"line_slices", oracle::CheckSlices},
    };
    const std::filesystem::path root =
        std::filesystem::path(__FILE__).parent_path() / "regressions";
    std::size_t replayed = 0;
    for (const Target& target : targets) {
        const std::filesystem::path dir = root / target.folder;
        if (!std::filesystem::is_directory(dir))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string data{std::istreambuf_iterator<char>(in), {}};
            ++replayed;
            EXPECT_EQ(target.compare(data), "") << entry.path().string();
        }
    }
    if (replayed == 0)
        GTEST_SKIP() << "no regression inputs under " << root.string();
}

} // namespace
} // namespace quillorn
