// How reading a file and the program's own path behave on Windows, where paths are UTF-16 and
// the error texts come from FormatMessageW. Built into the core tests of Windows builds only.
#ifdef _WIN32

#include "core/errors.h"
#include "core/program_path.h"
#include "core/text_decode.h"
#include "platform/os_file.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillorn {
namespace {

namespace fs = std::filesystem;

// Lets a unique_ptr own a kernel handle. The deleter is skipped for null, so a Handle that was
// never set closes nothing.
struct HandleCloser {
    void operator()(HANDLE h) const noexcept { CloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// A u8 literal holds char8_t, which does not convert to std::string, so the bytes are copied one
// by one without any change of encoding.
std::string Utf8(std::u8string_view text) {
    return {text.begin(), text.end()};
}

// The system's own conversion, independent of the one under test.
std::string Utf8(std::wstring_view wide) {
    // The first call writes nothing and returns the number of bytes needed. Since the length is
    // passed in, no terminator is counted and the string gets exactly n bytes. An empty view gives
    // 0 and so an empty string.
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                        nullptr, nullptr);
    return text;
}

std::wstring OwnProgramFile() {
    std::wstring path(32768, L'\0');
    // GetModuleFileNameW returns the number of characters copied without the terminator, so the
    // resize cuts the buffer down to the path itself. On failure it returns 0, which leaves an
    // empty string.
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// Another process that holds a file open until this object goes: without sharing, or writing
// to it while letting others read.
class FileHolder {
public:
    enum class Mode { Exclusive, Writing };
    // Starts the helper process with its standard input and output joined to two pipes, and
    // returns only after the helper has written "held". A test may therefore count on the file
    // being held from the next statement on. Any failure on the way throws.
    explicit FileHolder(const std::wstring& file, Mode mode = Mode::Exclusive) {
        // The TRUE makes all the pipe ends inheritable, which the child needs for its two; the
        // parent's two are taken out again below.
        SECURITY_ATTRIBUTES inherit{static_cast<DWORD>(sizeof(SECURITY_ATTRIBUTES)), nullptr, TRUE};
        HANDLE childIn = nullptr, parentIn = nullptr, parentOut = nullptr, childOut = nullptr;
        if (!CreatePipe(&childIn, &parentOut, &inherit, 0) ||
            !CreatePipe(&parentIn, &childOut, &inherit, 0))
            throw std::runtime_error("CreatePipe failed");
        // The child's ends belong to locals, as the parent needs them only until the process has
        // started. If a later step throws, they close with the scope.
        Handle childInOwner(childIn), childOutOwner(childOut);
        toChild_.reset(parentOut);
        fromChild_.reset(parentIn);
        // The child must not inherit the parent's ends. With its own copy of the writing end of
        // its input pipe, it would never see that pipe close, and the destructor's signal would be
        // lost.
        SetHandleInformation(parentOut, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(parentIn, HANDLE_FLAG_INHERIT, 0);

        const std::wstring program =
            fs::path(OwnProgramFile()).replace_filename(L"quillorn_hold_file.exe").wstring();
        // Both paths are quoted because they may hold spaces, as "being written.s1p" does. The
        // string is not const, since CreateProcessW may write into the command line it is given.
        std::wstring commandLine = L"\"" + program + L"\" \"" + file + L"\"";
        if (mode == Mode::Writing)
            commandLine += L" writing";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childIn;
        startup.hStdOutput = childOut;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                            nullptr, &startup, &info))
            throw std::runtime_error("cannot start quillorn_hold_file.exe");
        process_.reset(info.hProcess);
        CloseHandle(info.hThread);
        // The parent's copies of the child's ends have to close before the read below. While the
        // parent itself held the writing end, a child that died without a word would leave
        // ReadFile waiting instead of reporting a broken pipe.
        childInOwner.reset();
        childOutOwner.reset();

        char word[4] = {};
        DWORD got = 0, total = 0;
        // A pipe may hand over fewer bytes than asked for, such as "he" and then "ld", so reading
        // goes on until four bytes are there. It also stops when the read fails or gives nothing.
        while (total < sizeof word &&
               ReadFile(fromChild_.get(), word + total, sizeof word - total, &got, nullptr) &&
               got != 0)
            total += got;
        // The view covers just the bytes received, so a word cut short does not match either.
        if (std::string_view(word, total) != "held")
            throw std::runtime_error("quillorn_hold_file.exe did not hold the file");
    }
    // The input pipe is closed before the wait, because its end is what tells the child to stop;
    // the other way round, the wait would run out first. Waiting for the exit lets the file be
    // released before the test's folder is removed. The limit of 10 seconds keeps a stuck child
    // from hanging the tests.
    ~FileHolder() {
        toChild_.reset();
        WaitForSingleObject(process_.get(), 10000);
    }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

private:
    Handle process_, toChild_, fromChild_;
};

class WindowsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("quillorn-win-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path Write(const std::wstring& name, const std::string& bytes) {
        const fs::path path = dir / name;
        // The name may contain a folder, as one of the non-ASCII cases does, and an ofstream does
        // not create folders.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string FailureOf(const std::string& utf8Path) {
        try {
            os::ReadWholeFile(utf8Path);
        } catch (const EFOpenError& e) {
            return e.Message();
        }
        return "no error";
    }

    fs::path dir;
};

TEST_F(WindowsFiles, NonAsciiPathsReachTheRightFile) {
    struct Case {
        std::wstring wide;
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
    // All files are written before the first is read, each holding its own name. If the two
    // spellings of é led to one file, the later write would replace the earlier text and the
    // comparison would fail.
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
    // The holder lives until the test body ends, so the file is still locked when the table below
    // reaches it, and free again when TearDown removes the folder.
    const FileHolder holder(held.wstring());
    // A program still writing its sweep lets others read, and so reading works.
    const fs::path written = Write(L"being written.s1p", "! written\r\n");
    const FileHolder writer(written.wstring(), FileHolder::Mode::Writing);
    // Windows checks the sharing of both opens against each other, so this passes only if the
    // reader, too, allows others to write.
    ASSERT_EQ(os::ReadWholeFile(Utf8(written.wstring())), "! written\r\n");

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Utf8(c.path.wstring());
        const std::string head = "Unable to open file \"" + path + "\": ";
        const std::string message = FailureOf(path);
        // The assertion also guards the next step: a message shorter than the head ends the test
        // here, where substr from head.size() would throw.
        ASSERT_EQ(message.substr(0, head.size()), head) << message;
        const std::string systemText = message.substr(head.size());
        EXPECT_FALSE(systemText.empty());
        // The text is compared with the system's own for the code, not with a literal, because it
        // depends on the language of Windows. Two empty texts would match as well, hence the check
        // before.
        EXPECT_EQ(systemText, os::ErrorText(static_cast<int>(c.code)));
    }
}

TEST_F(WindowsFiles, DevicesAndPipesAreRefusedWithoutWaiting) {
    // A pipe with a server that never writes: reading it would wait for ever.
    const std::wstring pipe =
        L"\\\\.\\pipe\\quillorn-test-" + std::to_wstring(GetCurrentProcessId());
    const Handle server(CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096,
                                         4096, 0, nullptr));
    // CreateNamedPipeW reports failure as INVALID_HANDLE_VALUE and not as null, so a test for null
    // would miss it.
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
        // Where the system does open the path, the refusal must come from the reader itself, and
        // its text is known. Otherwise the error depends on the system, and it is enough that
        // there is one.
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
    // The set drops duplicates, so six remain only if no two codes share a text. One general text
    // for all of them would leave 1.
    EXPECT_EQ(texts.size(), 6u);
    EXPECT_EQ(os::OutOfMemoryText(), os::ErrorText(ERROR_NOT_ENOUGH_MEMORY));
}

// In the literal, \0000 is a zero byte followed by the digit 0, since an octal escape takes at
// most three digits. The s suffix keeps the zero bytes in the string.
TEST_F(WindowsFiles, Utf16WithByteOrderMarkDecodesAsElsewhere) {
    using namespace std::string_literals;
    // "! Ω 📡\r\n7000000 1 0\r" in UTF-16, each way round.
    const std::string little = "\xFF\xFE"
                               "!\0 \0\xA9\x03 \0\x3D\xD8\xE1\xDC\r\0\n\0"
                               "7\0000\0000\0000\0000\0000\0000\0 \0001\0 \0000\0\r\0"s;
    std::string big = "\xFE\xFF"s;
    // Starts behind the byte order mark, already written in its other form, and swaps each pair:
    // A9 03 becomes 03 A9, which is Ω in big-endian order.
    for (std::size_t i = 2; i + 1 < little.size(); i += 2)
        big += {little[i + 1], little[i]};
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
    // parent_path leaves out the separator that ProgramFolderOf keeps, so it is added for the
    // comparison.
    EXPECT_EQ(folder, Utf8(fs::path(OwnProgramFile()).parent_path().wstring()) + "\\");
    // This is the name of the test program without its extension; renaming the program means
    // changing it here.
    EXPECT_EQ(ApplicationTitleOf(file), "quillorn_core_tests");
}

} // namespace
} // namespace quillorn

#endif
