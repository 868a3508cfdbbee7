/*
 * Checks that reading a file returns its exact bytes, and that a failed open throws an error whose
 * text holds both the path and the system's reason, using files in a temporary folder made and
 * removed around each test.
 */
#include "core/errors.h"
#include "platform/os_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quillorn {
namespace {

namespace fs = std::filesystem;

class ReadWholeFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("quillorn-os-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir / name;
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before a caller reads the file. Binary mode keeps CR and LF from being translated.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::string FailureOf(const std::string& path) {
        try {
            os::ReadWholeFile(path);
        } catch (const EFOpenError& e) {
            return e.what();
        }
        return "no error";
    }

    fs::path dir;
};

TEST_F(ReadWholeFile, ReadsEveryByte) {
    std::string bytes;
    for (int i = 0; i < 300000; ++i)
        bytes.push_back(static_cast<char>(i * 7 % 256));
    // The explicit length 4 keeps the leading zero byte, which would otherwise end the literal.
    for (const std::string& content : {std::string(), std::string("\0\r\n\xFF", 4), bytes}) {
        SCOPED_TRACE(content.size());
        EXPECT_EQ(os::ReadWholeFile(Write("f.s1p", content)), content);
    }
}

// The system's texts differ on Windows; test_os_file_windows.cpp checks them there.
#ifndef _WIN32
TEST_F(ReadWholeFile, FailuresCarryTheNameAndTheSystemText) {
    const std::string missing = (dir / "missing.s1p").string();
    EXPECT_EQ(FailureOf(missing),
              "Unable to open file \"" + missing + "\": No such file or directory");
    EXPECT_EQ(FailureOf(dir.string()),
              "Unable to open file \"" + dir.string() + "\": Is a directory");
}
#endif

TEST(OsErrorText, HasNoTrailingLineBreak) {
    const std::string text = os::ErrorText(ENOENT);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '\r');
}

} // namespace
} // namespace quillorn
