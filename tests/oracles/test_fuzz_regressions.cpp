// Inputs the fuzzers once failed on, replayed against the same references the fuzzers use. Each
// file holds a fuzzer's raw input; the folder name says which target it was fed to.

#include "oracles/decode_oracle.h"
#include "oracles/edit_model_oracle.h"
#include "oracles/line_filter_oracle.h"
#include "oracles/line_slices_oracle.h"
#include "oracles/text_buffer_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace quillorn {
namespace {

// The check of each fuzz target, named as the target in fuzz/targets.txt: a target listed there
// without its check here does not build.
namespace replay {
constexpr auto parse_frequency = oracle::CompareParse;
constexpr auto simplify_lines = oracle::CompareSimplify;
constexpr auto text_buffer = oracle::RunOperations;
constexpr auto decode_source_text = oracle::CompareDecode;
constexpr auto edit_model = oracle::RunEdits;
constexpr auto line_slices = oracle::CheckSlices;
} // namespace replay

TEST(FuzzRegressions, Replay) {
    struct Target {
        std::string_view folder;
        std::string (*compare)(std::string_view);
    };
    const Target targets[] = {
#define QUILLORN_FUZZ_TARGET(name) {#name, replay::name},
#include "fuzz_targets.inc"
#undef QUILLORN_FUZZ_TARGET
    };
    const std::filesystem::path root =
        std::filesystem::path(__FILE__).parent_path() / "regressions";
    // A folder no target names would never be replayed.
    for (const auto& folder : std::filesystem::directory_iterator(root))
        if (folder.is_directory() && std::ranges::none_of(targets, [&](const Target& target) {
                return folder.path().filename() == target.folder;
            }))
            ADD_FAILURE() << folder.path().string() << " is the folder of no fuzz target";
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
