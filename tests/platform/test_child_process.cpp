// Another program started with pipes: the text on its input arrives whole, its answer comes back,
// the program starts on its own, and whatever it does, this process goes on.

#ifndef _WIN32

#include "core/errors.h"
#include "platform/child_process.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace quillorn {
namespace {

using namespace std::chrono_literals;
using testing::TempFolderTest;
using Answer = os::ChildProcess::Answer;
using Clock = os::ChildProcess::Clock;

class ChildProcessTest : public TempFolderTest {};

// Hands `text` over in pieces of at most `largest` bytes, whatever room it is given.
os::NextPiece PiecesOf(std::string_view text, std::size_t largest = SIZE_MAX) {
    return [text, largest](char* out, std::size_t capacity) mutable {
        const std::size_t n = std::min({text.size(), capacity, largest});
        std::copy_n(text.data(), n, out);
        text.remove_prefix(n);
        return n;
    };
}

os::ChildCommand Shell(const std::string& script, const std::string& argument = "") {
    return {"sh", "-c", script, argument};
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool PipeSignalHeldBack() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

bool PipeSignalPending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

std::string EveryByte(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(i * 7 + i / 256);
    return text;
}

TEST_F(ChildProcessTest, TheTextArrivesWhole) {
    const struct {
        const char* what;
        std::string text;
        std::size_t largestPiece;
    } cases[] = {
        {"nothing", "", SIZE_MAX},
        {"a line", "14000000 0.1 0.2\r\n", SIZE_MAX},
        // Far more than a pipe holds, so the writer waits for the reader many times.
        {"4 MB", EveryByte(4 << 20), SIZE_MAX},
        {"pieces of one byte", EveryByte(3000), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir / "received";
        EXPECT_TRUE(os::RunWithInput(Shell("cat > \"$0\"", path.string()),
                                     PiecesOf(c.text, c.largestPiece), 60s));
        EXPECT_TRUE(ReadFile(path) == c.text) << "the bytes differ";
        EXPECT_FALSE(PipeSignalHeldBack());
    }
}

TEST_F(ChildProcessTest, TheProgramStartsOnItsOwn) {
    ASSERT_EQ(setenv("QUILLORN_CHILD_TEST", "this process's", 1), 0);
    const std::string ourPid = std::to_string(getpid());
    const bool discarded = true;
    const bool answering = true;
    const struct {
        const char* what;
        const char* script; // ends with exit code 0 when it holds; $0 is this process's id
        bool withOutputDiscarded;
        bool withAnswer;
    } cases[] = {
        {"in a session of its own (not ended with our terminal)",
         R"sh([ "$(cut -d' ' -f6 /proc/$$/stat)" = "$$" ])sh", discarded, answering},
        // Read first, with the shell's builtins alone: the shell itself holds signals back for a
        // moment while it waits for a command it started, and clears them after one.
        {"with no signal held back",
         R"sh(while read -r key value; do [ "$key" = SigBlk: ] && break; done < /proc/$$/status;
              case $value in *[!0]*) exit 1;; esac)sh",
         false, answering},
        {"with SIGPIPE's default action",
         R"sh(ignored=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status);
              [ $((0x$ignored & 0x1000)) -eq 0 ])sh",
         discarded, answering},
        // wl-copy finds the compositor through WAYLAND_DISPLAY.
        {"with this process's environment", R"([ "$QUILLORN_CHILD_TEST" = "this process's" ])",
         discarded, answering},
        // Holding no folder that someone may want to unmount.
        {"in the root folder", R"sh([ "$(pwd -P)" = / ])sh", discarded, answering},
        {"its output discarded", R"sh([ "$(readlink /proc/$$/fd/1)" = /dev/null ])sh", discarded,
         false},
        {"its errors discarded", R"sh([ "$(readlink /proc/$$/fd/2)" = /dev/null ])sh", discarded,
         false},
        // A helper's complaint reaches whoever reads ours.
        {"its errors ours", R"sh([ "$(readlink /proc/$$/fd/2)" = "$(readlink /proc/$0/fd/2)" ])sh",
         false, answering},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.withOutputDiscarded) {
            SCOPED_TRACE("output discarded");
            EXPECT_TRUE(os::RunWithInput(Shell(std::string("cat > /dev/null; ") + c.script, ourPid),
                                         PiecesOf("text"), 60s));
        }
        if (c.withAnswer) {
            SCOPED_TRACE("answering");
            os::ChildProcess child(Shell(c.script, ourPid), os::ChildOutput::Answer);
            child.CloseInput();
            EXPECT_TRUE(child.WaitForExit(Clock::now() + 60s));
        }
    }
    unsetenv("QUILLORN_CHILD_TEST");
}

TEST_F(ChildProcessTest, AProgramThatFailsGivesFalseAndNothingElse) {
    const std::string text = EveryByte(4 << 20);
    const auto pidFile = dir / "pid";
    const struct {
        const char* what;
        os::ChildCommand command;
        std::chrono::milliseconds patience;
    } cases[] = {
        {"not installed", {"quillorn-no-such-program"}, 60s},
        {"no command", {}, 60s},
        // Its input closes under the writer: a SIGPIPE would end this test program.
        {"ends without reading", Shell("exit 0"), 60s},
        {"reads half, then ends", Shell("head -c 2097152 > /dev/null"), 60s},
        {"reads all, then fails", Shell("cat > /dev/null; exit 3"), 60s},
        {"never reads and never ends", Shell("echo $$ > \"$0\"; exec sleep 600", pidFile.string()),
         500ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(os::RunWithInput(c.command, PiecesOf(text), c.patience));
        EXPECT_FALSE(PipeSignalHeldBack());
        EXPECT_FALSE(PipeSignalPending()) << "a SIGPIPE is left pending";
    }
    // The program that outstayed its time was ended, and reaped.
    const int pid = std::stoi(ReadFile(pidFile));
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(ChildProcessTest, WhatGoesInComesBackFromAnEchoingHelper) {
    // By its full path, as the program starts its own helpers.
    os::ChildProcess cat({"/bin/cat"}, os::ChildOutput::Answer);
    EXPECT_EQ(cat.WaitForWord(50ms), Answer::Silent);
    ASSERT_TRUE(cat.Write("x", 1));
    EXPECT_EQ(cat.WaitForWord(10s), Answer::Said);
    cat.CloseInput();
    EXPECT_EQ(cat.WaitForWord(10s), Answer::Ended);
    EXPECT_TRUE(cat.WaitForExit(Clock::now() + 10s));
}

TEST_F(ChildProcessTest, AHelperThatHasGoneFailsTheWriteAndLeavesThisProgramRunning) {
    os::ChildProcess gone({"/bin/true"}, os::ChildOutput::Answer);
    EXPECT_EQ(gone.WaitForWord(10s), Answer::Ended);
    // More than a pipe holds, so that the write meets the closed end whatever the timing: the
    // signal that would end this program is taken away.
    const std::string text(1 << 20, 'x');
    EXPECT_FALSE(gone.Write(text.data(), text.size()));
    EXPECT_FALSE(PipeSignalHeldBack());
    EXPECT_FALSE(PipeSignalPending()) << "a SIGPIPE is left pending";
}

TEST_F(ChildProcessTest, AHelperThatReadsNothingIsGivenUpInsteadOfWaitedForForEver) {
    // yes never reads its input, and soon waits on its own full output; the pipe to it fills
    // and stays full.
    os::ChildProcess stuck({"/usr/bin/yes"}, os::ChildOutput::Answer);
    const std::string text(4 << 20, 'x');
    EXPECT_FALSE(stuck.Write(text.data(), text.size(), 200ms));
    EXPECT_EQ(stuck.WaitForWord(10s), Answer::Said);
    stuck.Kill();
    EXPECT_FALSE(stuck.WaitForExit(Clock::now() + 10s));
}

TEST_F(ChildProcessTest, AProgramThatCannotStartIsReportedInTheSystemsWords) {
    // qemu-user runs the new process's exec in a copy of this one rather than in shared memory,
    // so the C library never learns that it failed and every program looks started; on a real
    // system the exec's error comes back.
    if (std::getenv("QUILLORN_UNDER_EMULATOR") != nullptr)
        GTEST_SKIP() << "under qemu-user a failed exec is not reported back";
    const auto notAProgram = dir / "not-a-program";
    std::ofstream(notAProgram) << "text\n";
    const struct {
        const char* what;
        os::ChildCommand command;
        const char* message;
    } cases[] = {
        {"missing, by its full path",
         {"/nonexistent/quillorn-helper"},
         "No such file or directory"},
        {"missing on PATH", {"quillorn-no-such-program"}, "No such file or directory"},
        {"not a program", {notAProgram.string()}, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const os::ChildOutput output : {os::ChildOutput::Discarded, os::ChildOutput::Answer}) {
            try {
                os::ChildProcess child(c.command, output);
                ADD_FAILURE() << "started";
            } catch (const EQuillornError& e) {
                EXPECT_EQ(e.Message(), c.message);
            }
        }
    }
}

} // namespace
} // namespace quillorn

#endif
