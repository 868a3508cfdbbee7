#include "platform/child_process.h"

#ifndef _WIN32

#include "core/errors.h"
#include "platform/os_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <thread>

extern char** environ;

namespace quillorn::os {

namespace {

using Clock = ChildProcess::Clock;

[[noreturn]] void Fail(int code) {
    throw EQuillornError(ErrorText(code));
}

void Close(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Spawn attributes and file actions, released however the start ends.
struct SpawnSetup {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// While it lives, a write to a pipe whose reader has gone fails with EPIPE in this thread instead
// of ending the whole program; the signal such a write leaves pending is taken away before the
// thread's mask is put back.
class SigPipeHeldBack {
public:
    SigPipeHeldBack() noexcept {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    SigPipeHeldBack(const SigPipeHeldBack&) = delete;
    SigPipeHeldBack& operator=(const SigPipeHeldBack&) = delete;
    ~SigPipeHeldBack() {
        if (!wasPending_) {
            const timespec now{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }

private:
    sigset_t pipe_;
    sigset_t before_;
    bool wasPending_ = false;
};

// What is left of the time until `deadline`, for poll: -1 (no limit) when there is none.
int MillisecondsLeft(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max())
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
}

} // namespace

ChildProcess::ChildProcess(const ChildCommand& command, ChildOutput output) {
    if (command.empty())
        Fail(ENOENT);
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        Fail(errno);
    int childIn = in[0];
    input_ = in[1];
    int childOut = -1;
    if (output == ChildOutput::Answer) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            const int code = errno;
            Close(childIn);
            Close(input_);
            Fail(code);
        }
        output_ = out[0];
        childOut = out[1];
    }
    // Writes wait for the program only as long as it keeps reading (Write).
    fcntl(input_, F_SETFL, fcntl(input_, F_GETFL) | O_NONBLOCK);

    SpawnSetup setup;
    // The program's only open files are its input, output and errors; it starts with no signal
    // blocked (this thread holds SIGPIPE back while it writes) and with SIGPIPE's default action.
    sigset_t none;
    sigemptyset(&none);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    int code = posix_spawn_file_actions_adddup2(&setup.actions, childIn, STDIN_FILENO);
    if (code == 0 && output == ChildOutput::Answer)
        code = posix_spawn_file_actions_adddup2(&setup.actions, childOut, STDOUT_FILENO);
    if (code == 0 && output == ChildOutput::Discarded) {
        code = posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null",
                                                O_WRONLY, 0);
        if (code == 0)
            code = posix_spawn_file_actions_adddup2(&setup.actions, STDOUT_FILENO, STDERR_FILENO);
    }
    if (code == 0)
        code = posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    if (code == 0)
        code = posix_spawn_file_actions_addchdir_np(&setup.actions, "/");
    if (code == 0)
        code = posix_spawnattr_setsigmask(&setup.attr, &none);
    if (code == 0)
        code = posix_spawnattr_setsigdefault(&setup.attr, &pipeSignal);
    if (code == 0)
        code = posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                         POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (code == 0)
        code = posix_spawnp(&pid, argv[0], &setup.actions, &setup.attr, argv.data(), environ);
    Close(childIn);
    Close(childOut);
    if (code != 0) {
        Close(input_);
        Close(output_);
        Fail(code);
    }
    pid_ = pid;
}

ChildProcess::~ChildProcess() {
    Close(input_);
    Close(output_);
}

bool ChildProcess::Write(const char* data, std::size_t size, std::chrono::milliseconds patience,
                         Clock::time_point deadline) {
    if (input_ < 0)
        return false;
    SigPipeHeldBack held;
    while (size > 0) {
        const ssize_t n = write(input_, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
            // The pipe is full: wait for the program to take some of it, not for ever.
            const int left = MillisecondsLeft(deadline);
            if (left == 0)
                return false;
            const int wait = left < 0 ? static_cast<int>(patience.count())
                                      : std::min(left, static_cast<int>(patience.count()));
            pollfd ready{input_, POLLOUT, 0};
            const int got = poll(&ready, 1, wait);
            if (got > 0 || (got < 0 && errno == EINTR))
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void ChildProcess::CloseInput() {
    Close(input_);
}

ChildProcess::Answer ChildProcess::WaitForWord(std::chrono::milliseconds timeout) {
    if (output_ < 0)
        return Answer::Ended;
    pollfd wait{output_, POLLIN, 0};
    int ready;
    do
        ready = poll(&wait, 1, static_cast<int>(timeout.count()));
    while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return Answer::Silent;
    char word;
    ssize_t n;
    do
        n = read(output_, &word, 1);
    while (n < 0 && errno == EINTR);
    if (n == 1)
        return Answer::Said;
    Close(output_);
    return Answer::Ended;
}

bool ChildProcess::WaitForExit(Clock::time_point deadline) {
    if (pid_ < 0)
        return false;
    const pid_t pid = pid_;
    pid_ = -1;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR)
            return false;
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ChildProcess::Kill() {
    if (pid_ >= 0)
        kill(pid_, SIGKILL);
}

bool RunWithInput(const ChildCommand& command, const NextPiece& next,
                  std::chrono::milliseconds patience) noexcept {
    const Clock::time_point deadline = Clock::now() + patience;
    try {
        ChildProcess child(command, ChildOutput::Discarded);
        std::vector<char> piece(64 * 1024);
        bool written = true;
        while (const std::size_t n = next(piece.data(), piece.size()))
            if (!child.Write(piece.data(), n, patience, deadline)) {
                written = false;
                break;
            }
        child.CloseInput();
        if (!written)
            child.Kill();
        return child.WaitForExit(deadline) && written;
    } catch (...) {
        // A program that cannot be started, out of memory, or a reader that threw: the text does
        // not go over (a program already started reads the end of its input and ends).
        return false;
    }
}

} // namespace quillorn::os

#endif
