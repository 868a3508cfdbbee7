/*
 * Tables of paths and messages that pin how a program's path is split into folder and title, and
 * how an error message is made into the full text of the report.
 */
#include "core/error_report.h"
#include "core/program_path.h"

#include <gtest/gtest.h>

namespace quillorn {
namespace {

// The folder runs through the last slash or backslash, or else through the drive's colon, and the
// title is the rest without its last extension. So "prog.tar.gz" gives "prog.tar", and the dot in
// "/opt/q.v2/" does not count.
TEST(ProgramPath, FolderAndTitle) {
    struct Case {
        std::string_view file, folder, title;
    };
    const Case cases[] = {
        {"C:\\Tools\\prog.exe", "C:\\Tools\\", "prog"},
        {"C:\\Tools\\quillorn.exe", "C:\\Tools\\", "quillorn"},
        {"\\\\server\\share\\Tools\\quillorn.exe", "\\\\server\\share\\Tools\\", "quillorn"},
        {"\\\\server\\share\\quillorn.exe", "\\\\server\\share\\", "quillorn"},
        {"\\\\?\\C:\\Tools\\quillorn.exe", "\\\\?\\C:\\Tools\\", "quillorn"},
        {"/usr/local/bin/quillorn", "/usr/local/bin/", "quillorn"},
        {"/opt/q.v2/quillorn.bin", "/opt/q.v2/", "quillorn"},
        {"C:prog.exe", "C:", "prog"},
        {"prog.tar.gz", "", "prog.tar"},
        {"prog", "", "prog"},
        {"", "", ""},
        {"D:\\Mixed/seps\\x.exe", "D:\\Mixed/seps\\", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ProgramFolderOf(c.file), c.folder);
        EXPECT_EQ(ApplicationTitleOf(c.file), c.title);
    }
}

// A full stop is added unless the message's last character is one already. An empty message
// therefore becomes ".", and one that ends in a blank gets a second stop after it.
TEST(ErrorReport, Composition) {
    const std::string tail = "\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                             "Press Abort to kill the program.";
    struct Case {
        std::string_view message, head;
    };
    const Case cases[] = {
        {"\"abc\" is an invalid integer", "\"abc\" is an invalid integer."},
        {"Already ends in a stop.", "Already ends in a stop."},
        {"Ends in an ellipsis...", "Ends in an ellipsis..."},
        {"", "."},
        {"Stop then blank. ", "Stop then blank. ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ComposeErrorReport(c.message), std::string(c.head) + tail);
    }
}

} // namespace
} // namespace quillorn
