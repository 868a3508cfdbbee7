#pragma once
// Starting a helper program of ours that goes on after the program has ended (the clipboard's
// keeper), and talking to it through pipes: its input carries what it is handed, its output
// says when it has taken over. Nothing goes through a file or the command line. POSIX systems
// only.

#include <chrono>
#include <cstddef>
#include <string>

namespace quillorn::os {

class HelperProcess {
public:
    // Starts `program` (a full path, no arguments) with pipes to its input and from its output,
    // its error output the program's, in the root folder and in a session of its own, so that
    // neither the folder nor the terminal the program was started from is held or ends it. The
    // helper is never waited for. Throws EQuillornError with the system's text when it cannot
    // start.
    explicit HelperProcess(const std::string& program);
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // A helper that takes nothing of its input for this long is given up.
    static constexpr std::chrono::milliseconds WritePatience{5000};

    // Writes all of `data` to the helper's input; false when the helper has gone or has taken
    // nothing for `patience`.
    bool Write(const char* data, std::size_t size,
               std::chrono::milliseconds patience = WritePatience);
    // Ends the helper's input.
    void CloseInput();

    enum class Answer { Said, Ended, Silent };
    // Waits up to `timeout` for the helper to write a byte (Said) or to close its output without
    // one (Ended, also when it ends).
    Answer WaitForWord(std::chrono::milliseconds timeout);

private:
    int input_ = -1;
    int output_ = -1;
};

} // namespace quillorn::os
