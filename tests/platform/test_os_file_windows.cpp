// How reading a file and the program's own path behave on Windows, where paths are UTF-16 and
// the error texts come from FormatMessageW. Built into the core tests of Windows builds only.
#ifdef _WIN32

#include "core/errors.h"
#include "core/program_path.h"
#include "core/text_decode.h"
#include "platform/os_file.h"
#include "support/temp_folder.h"
#include "windows/file_holder.h"
#include "windows/long_folder.h"
#include "windows/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillorn {
namespace {

namespace fs = std::filesystem;

std::string Utf8(std::u8string_view text) {
    return {text.begin(), text.end()};
}

// The system's own conversion, independent of the one under test.
std::string Utf8(std::wstring_view wide) {
    // The first call only measures: with no output buffer it returns the number of bytes needed.
    // The length is passed explicitly, so no terminating zero is counted or written, and an empty
    // view gives an empty string.
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                        nullptr, nullptr);
    return text;
}

using testing::OwnProgramFile;

class WindowsFiles : public testing::TempFolderTest {
protected:
    // Returns the message of the EFOpenError, or "no error" when the read succeeds. Other
    // exceptions pass through and fail the test.
    std::string FailureOf(const std::string& utf8Path) {
        try {
            os::ReadWholeFile(utf8Path);
        } catch (const EFOpenError& e) {
            return e.Message();
        }
        return "no error";
    }
};

TEST_F(WindowsFiles, NonAsciiPathsReachTheRightFile) {
    struct Case {
        std::wstring wide;
        // The same name as in wide, given separately so that the expected bytes do not depend on a
        // conversion: é is C3 A9 when precomposed, and e followed by CC 81 when decomposed.
        std::u8string_view utf8;
    };
    // Precomposed and decomposed é are different names to the file system: each must find its own.
    const Case cases[] = {
        {L"Ångström ΔΩ.s1p", u8"Ångström ΔΩ.s1p"},
        {L"caf\u00E9.s1p", u8"caf\u00E9.s1p"},
        {L"cafe\u0301.s1p", u8"cafe\u0301.s1p"},
        {L"Антенна\\日本語 20m.s1p", u8"Антенна\\日本語 20m.s1p"},
        {L"dish \U0001F4E1.s1p", u8"dish \U0001F4E1.s1p"},
    };
    // All files exist before the first is read, and each holds its own name. A path that reached
    // the wrong one of the two é files would therefore read successfully, but with the wrong
    // content.
    for (const Case& c : cases)
        Write(c.wide, "! " + Utf8(c.utf8) + "\r\n");
    const std::string folder = Utf8(dir.wstring()) + "\\";
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.utf8));
        EXPECT_EQ(os::ReadWholeFile(folder + Utf8(c.utf8)), "! " + Utf8(c.utf8) + "\r\n");
    }
}

TEST_F(WindowsFiles, FailuresCarryTheNameAndTheSystemText) {
    const fs::path held = Write(L"held.s1p", "! held\r\n");
    // Both holders have to live until the loop below is done, since the sharing violations last
    // only as long as they do.
    const testing::FileHolder holder(held.wstring());
    // A program still writing its sweep lets others read; the sweep is refused all the same,
    // rather than read half-written.
    const fs::path written = Write(L"being written.s1p", "! written\r\n");
    const testing::FileHolder writer(written.wstring(), testing::FileHolder::Mode::Writing);

    struct Case {
        const char* what;
        fs::path path;
        DWORD code;
    };
    const Case cases[] = {
        {"missing file", dir / L"missing.s1p", ERROR_FILE_NOT_FOUND},
        {"missing file, non-ASCII name", dir / L"fehlt-ü-\U0001F4E1.s1p", ERROR_FILE_NOT_FOUND},
        {"missing folder", dir / L"no such folder" / L"a.s1p", ERROR_PATH_NOT_FOUND},
        {"a folder", dir, ERROR_ACCESS_DENIED},
        {"held by another process", held, ERROR_SHARING_VIOLATION},
        {"held by a writer that lets others read", written, ERROR_SHARING_VIOLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Utf8(c.path.wstring());
        const std::string head = "Unable to open file \"" + path + "\": ";
        const std::string message = FailureOf(path);
        // Stops the test when the head is wrong, since substr below throws if the message is
        // shorter than the head.
        ASSERT_EQ(message.substr(0, head.size()), head) << message;
        const std::string systemText = message.substr(head.size());
        EXPECT_FALSE(systemText.empty());
        // The wording depends on the language of the system, so the text is looked up by its code
        // instead of being written out here.
        EXPECT_EQ(systemText, os::ErrorText(static_cast<int>(c.code)));
    }
}

TEST_F(WindowsFiles, ASweepOpensOnceItsWriterLetsGo) {
    for (const auto mode :
         {testing::FileHolder::Mode::Writing, testing::FileHolder::Mode::Exclusive}) {
        SCOPED_TRACE(mode == testing::FileHolder::Mode::Writing ? "writer" : "no sharing");
        const fs::path path = Write(L"saved later.s1p", "! saved\r\n");
        {
            // The inner block ends the holder's life, and with it the hold on the file, before the
            // read that has to succeed.
            const testing::FileHolder holder(path.wstring(), mode);
            EXPECT_NE(FailureOf(Utf8(path.wstring())), "no error");
        }
        EXPECT_EQ(os::ReadWholeFile(Utf8(path.wstring())), "! saved\r\n");
    }
}

TEST_F(WindowsFiles, PathsLongerThanTheOldLimitAreRead) {
    testing::LongFolder folder(dir.wstring());
    // One file name of 5 characters and one of 65, so that the length is reached mostly by the
    // folders in one case and with a good part in the name in the other.
    for (const std::wstring& name : {std::wstring(L"x.s1p"), std::wstring(60, L'y') + L".s1p"}) {
        const std::string path = Utf8(folder.Write(name, "! far\r\n"));
        SCOPED_TRACE(std::to_string(path.size()) + " bytes: " + path);
        // Guards the test itself: a shorter path could be read without any special handling of
        // long ones.
        ASSERT_GT(path.size(), 300u);
        EXPECT_EQ(os::ReadWholeFile(path), "! far\r\n");
        // With '/' as a separator too, as a user may type it.
        std::string slashed = path;
        // Leaves the first three characters alone, so C:\a\b becomes C:\a/b and the path mixes
        // both separators.
        std::replace(slashed.begin() + 3, slashed.end(), '\\', '/');
        EXPECT_EQ(os::ReadWholeFile(slashed), "! far\r\n");
        // A failure names the path as it was given, without the prefix.
        const std::string missing = path + ".missing";
        EXPECT_EQ(FailureOf(missing), "Unable to open file \"" + missing +
                                          "\": " + os::ErrorText(ERROR_FILE_NOT_FOUND));
    }
}

TEST_F(WindowsFiles, DevicesAndPipesAreRefusedWithoutWaiting) {
    // A pipe with a server that never writes: reading it would wait for ever.
    const std::wstring pipe =
        L"\\\\.\\pipe\\quillorn-test-" + std::to_wstring(GetCurrentProcessId());
    // The handle stays open through the loop, because the pipe's name disappears with its last
    // handle. The process id keeps test runs at the same time apart. Only one instance is allowed
    // and the server never disconnects its client, so the pipe can be opened by a client just
    // once.
    const testing::Handle server(CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX,
                                                  PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                                  1, 4096, 4096, 0, nullptr));
    // CreateNamedPipeW reports failure with INVALID_HANDLE_VALUE, not with null.
    ASSERT_NE(server.get(), INVALID_HANDLE_VALUE);

    struct Case {
        const char* what;
        std::string path;
        bool opens; // whether the system opens it at all; when not, its own error is shown
    };
    const Case cases[] = {
        {"NUL", "NUL", true},
        {"a named pipe", Utf8(std::wstring_view(pipe)), true},
        // The console: a process without one cannot open it.
        {"CON", "CON", GetConsoleWindow() != nullptr},
    };
    const std::string notSupported = os::ErrorText(ERROR_NOT_SUPPORTED);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string head = "Unable to open file \"" + c.path + "\": ";
        const std::string message = FailureOf(c.path);
        ASSERT_EQ(message.substr(0, head.size()), head) << message;
        // A device that opens must be refused for what it is. One that does not open gives an
        // error of the system's choosing, so only its presence is checked.
        if (c.opens)
            EXPECT_EQ(message.substr(head.size()), notSupported);
        else
            EXPECT_FALSE(message.substr(head.size()).empty());
    }
}

TEST(WindowsErrorText, OneTextPerCodeWithoutLineBreaks) {
    std::set<std::string> texts;
    for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                       ERROR_SHARING_VIOLATION, ERROR_NOT_SUPPORTED, ERROR_NOT_ENOUGH_MEMORY}) {
        SCOPED_TRACE(code);
        const std::string text = os::ErrorText(static_cast<int>(code));
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        texts.insert(text);
    }
    // Six codes must give six different texts, so a single fallback sentence for several of them
    // would fail here.
    EXPECT_EQ(texts.size(), 6u);
    EXPECT_EQ(os::OutOfMemoryText(), os::ErrorText(ERROR_NOT_ENOUGH_MEMORY));
}

TEST_F(WindowsFiles, Utf16WithByteOrderMarkDecodesAsElsewhere) {
    using namespace std::string_literals;
    // "! Ω 📡\r\n7000000 1 0\r" in UTF-16, each way round.
    const std::string little = "\xFF\xFE"
                               "!\0 \0\xA9\x03 \0\x3D\xD8\xE1\xDC\r\0\n\0"
                               "7\0000\0000\0000\0000\0000\0000\0 \0001\0 \0000\0\r\0"s;
    std::string big = "\xFE\xFF"s;
    // Starts after the two bytes of the mark and swaps each pair, so the A9 03 of Ω becomes 03 A9.
    // The surrogate pair keeps its order, as only the bytes within a unit change places.
    for (std::size_t i = 2; i + 1 < little.size(); i += 2)
        big += {little[i + 1], little[i]};
    // The mark is gone, and both the \r\n of the first line and the lone \r of the second have
    // become \n.
    const std::string expected = Utf8(u8"! Ω \U0001F4E1\n7000000 1 0\n");
    for (const auto& [name, bytes] : {std::pair{L"le.s1p", little}, std::pair{L"be.s1p", big}}) {
        SCOPED_TRACE(Utf8(std::wstring_view(name)));
        EXPECT_EQ(DecodeSourceText(os::ReadWholeFile(Utf8(Write(name, bytes).wstring()))),
                  expected);
    }
}

TEST(WindowsProgramPath, OwnPathGivesFolderAndTitle) {
    const std::string file = Utf8(OwnProgramFile());
    SCOPED_TRACE(file);
    const std::string_view folder = ProgramFolderOf(file);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    // parent_path leaves off the closing separator that ProgramFolderOf keeps, so it is added back
    // for the comparison.
    EXPECT_EQ(folder, Utf8(fs::path(OwnProgramFile()).parent_path().wstring()) + "\\");
    // The title is the file name without its folder and extension, so this line has to follow if
    // the test program is ever renamed.
    EXPECT_EQ(ApplicationTitleOf(file), "quillorn_platform_tests");
}

} // namespace
} // namespace quillorn

#endif
