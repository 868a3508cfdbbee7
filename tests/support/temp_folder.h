#pragma once
// A test fixture with a fresh folder of its own under the system's temporary folder, removed with
// all it holds when the test ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace quillorn::testing {

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name for whoever finds a folder left behind; a random part, because other
        // runs of the same test (another build, another checkout) may be going on beside this one.
        const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("quillorn-" + std::string(test.test_suite_name()) + "-" + test.name() + "-" +
               std::to_string(std::random_device()()));
        std::filesystem::create_directories(dir);
    }
    // Throws, and so fails the test, when something in the folder cannot be removed: on Windows
    // that is a file the code under test left open.
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Writes `bytes` to the file `name` in the folder, making the folders on its way; gives its
    // path.
    std::filesystem::path Write(const std::filesystem::path& name, std::string_view bytes) const {
        const std::filesystem::path path = dir / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path dir;
};

} // namespace quillorn::testing
