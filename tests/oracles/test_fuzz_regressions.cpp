// Inputs the fuzzers once failed on, replayed against the same references the fuzzers use. Each
// file holds a fuzzer's raw input; the folder name says which target it was fed to.

#include "oracles/fuzz_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#define QUILLORN_FUZZ_TARGET(name) {#name, oracle::fuzz_check::name},
#include "fuzz_targets.inc"
#undef QUILLORN_FUZZ_TARGET
    };
    const std::filesystem::path root = QUILLORN_REGRESSIONS_DIR;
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
