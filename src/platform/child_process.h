#pragma once
// Starting another program and talking to it through pipes: its input carries the text it is
// handed, and a helper of ours may answer on its output. Nothing goes through a file or the
// command line. POSIX systems only.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quillorn::os {

// The program and its arguments, each passed on as it is (no shell). A program named without a
// '/' is looked up on PATH; one with a '/' (our own helpers, by their full path) is taken as it is.
using ChildCommand = std::vector<std::string>;

// What becomes of the program's output and errors.
enum class ChildOutput {
    Discarded, // both go to /dev/null
    Answer,    // its output comes back to us (WaitForWord); its errors go where ours go
};

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the command with a pipe to its input, with this process's environment, in the root
    // folder and in a session of its own, so that neither the folder nor the terminal this program
    // was started from is held or ends it; with no signal held back and SIGPIPE's default action,
    // whatever this thread does. It is not waited for unless asked (WaitForExit): a keeper goes on
    // after this program ends. Throws EQuillornError with the system's text when it cannot start.
    ChildProcess(const ChildCommand& command, ChildOutput output);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // A program that takes nothing of its input for this long is given up.
    static constexpr std::chrono::milliseconds WritePatience{5000};

    // Writes all of `data` to the program's input; false when it has gone, has taken nothing for
    // `patience`, or `deadline` has passed. Never raises SIGPIPE in this process.
    bool Write(const char* data, std::size_t size,
               std::chrono::milliseconds patience = WritePatience,
               Clock::time_point deadline = Clock::time_point::max());
    // Ends the program's input.
    void CloseInput();

    enum class Answer { Said, Ended, Silent };
    // Waits up to `timeout` for the program to write a byte (Said) or to close its output without
    // one (Ended, also when it ends, or when its output is discarded).
    Answer WaitForWord(std::chrono::milliseconds timeout);

    // Waits for the program to end until `deadline`, ending it then; true when it exited with
    // code 0. Once only.
    bool WaitForExit(Clock::time_point deadline);
    // Ends the program at once (it is still to be waited for).
    void Kill();

private:
    int input_ = -1;
    int output_ = -1;
    int pid_ = -1;
};

// Copies the next bytes of a text, at most `capacity` (> 0), to `out`; returns how many, 0 at
// the end.
using NextPiece = std::function<std::size_t(char* out, std::size_t capacity)>;

// Starts the command with its output and errors discarded, writes the text to its input piece by
// piece, closes it and waits for the program to end. True when the whole text went in and the
// program ended with exit code 0. Gives up after `patience` in all, ending the program then. Never
// throws: a program that cannot be started, or that ends without reading its input, just gives
// false.
bool RunWithInput(const ChildCommand& command, const NextPiece& next,
                  std::chrono::milliseconds patience) noexcept;

} // namespace quillorn::os
