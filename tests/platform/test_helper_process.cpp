#ifndef _WIN32

#include "core/errors.h"
#include "platform/helper_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace quillorn {
namespace {

using namespace std::chrono_literals;
using Answer = os::HelperProcess::Answer;

TEST(HelperProcess, WhatGoesInComesBackFromAnEchoingHelper) {
    os::HelperProcess cat("/bin/cat");
    EXPECT_EQ(cat.WaitForWord(50ms), Answer::Silent);
    ASSERT_TRUE(cat.Write("x", 1));
    EXPECT_EQ(cat.WaitForWord(10s), Answer::Said);
    cat.CloseInput();
    EXPECT_EQ(cat.WaitForWord(10s), Answer::Ended);
}

TEST(HelperProcess, AHelperThatHasGoneFailsTheWriteAndLeavesThisProgramRunning) {
    os::HelperProcess gone("/bin/true");
    EXPECT_EQ(gone.WaitForWord(10s), Answer::Ended);
    // More than a pipe holds, so that the write meets the closed end whatever the timing: the
    // signal that would end this program is taken away.
    const std::string text(1 << 20, 'x');
    EXPECT_FALSE(gone.Write(text.data(), text.size()));
}

TEST(HelperProcess, AHelperThatReadsNothingIsGivenUpInsteadOfWaitedForForEver) {
    // yes never reads its input, and soon waits on its own full output; the pipe to it fills
    // and stays full.
    os::HelperProcess stuck("/usr/bin/yes");
    const std::string text(4 << 20, 'x');
    EXPECT_FALSE(stuck.Write(text.data(), text.size(), 200ms));
    EXPECT_EQ(stuck.WaitForWord(10s), Answer::Said);
}

TEST(HelperProcess, AMissingProgramIsReportedInTheSystemsWords) {
    try {
        os::HelperProcess missing("/nonexistent/quillorn-helper");
        FAIL() << "started a missing program";
    } catch (const EQuillornError& e) {
        EXPECT_EQ(e.Message(), "No such file or directory");
    }
}

} // namespace
} // namespace quillorn

#endif
