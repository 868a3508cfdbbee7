#include "platform/child_process.h"

#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <thread>

extern char** environ;

namespace quillorn::os {
namespace {

using Clock = std::chrono::steady_clock;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }
    int Get() const noexcept { return fd_; }
    void Close() noexcept {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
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

std::vector<char*> PointersTo(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Starts the command with `input` as its standard input; -1 when it cannot be started.
pid_t Spawn(const ChildCommand& command, int input) {
    std::vector<std::string> arguments = command;
    std::vector<char*> argv = PointersTo(arguments);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // The child starts with no signal held back (this thread holds SIGPIPE back while it writes)
    // and with SIGPIPE's default action, in a session of its own.
    sigset_t none;
    sigemptyset(&none);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pid_t pid = -1;
    if (posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO) == 0 &&
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO) == 0 &&
        posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
        posix_spawnattr_setsigdefault(&attributes, &pipe) == 0 &&
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF) == 0 &&
        posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Writes the whole text to `fd` (non-blocking) before `deadline`; false when the reader went
// away or time ran out.
bool WriteAll(int fd, const NextPiece& next, std::vector<char>& piece, Clock::time_point deadline) {
    std::size_t have = 0;
    std::size_t written = 0;
    for (;;) {
        if (written == have) {
            have = next(piece.data(), piece.size());
            written = 0;
            if (have == 0)
                return true;
        }
        const ssize_t n = write(fd, piece.data() + written, have - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            const int left = MillisecondsLeft(deadline);
            if (left == 0)
                return false;
            pollfd ready{fd, POLLOUT, 0};
            poll(&ready, 1, left);
        } else if (!(n < 0 && errno == EINTR)) {
            return false;
        }
    }
}

// Waits for the child to end before `deadline`, else ends it; true when it exited with code 0.
bool Reap(pid_t pid, Clock::time_point deadline) {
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

} // namespace

bool RunWithInput(const ChildCommand& command, const NextPiece& next,
                  std::chrono::milliseconds patience) noexcept {
    if (command.empty())
        return false;
    const Clock::time_point deadline = Clock::now() + patience;
    try {
        std::vector<char> piece(64 * 1024);
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        FileDescriptor readEnd(ends[0]);
        FileDescriptor writeEnd(ends[1]);
        const pid_t pid = Spawn(command, readEnd.Get());
        if (pid < 0)
            return false;
        readEnd.Close();
        bool written = false;
        {
            SigPipeHeldBack held;
            written = fcntl(writeEnd.Get(), F_SETFL, O_NONBLOCK) == 0 &&
                      WriteAll(writeEnd.Get(), next, piece, deadline);
            writeEnd.Close();
        }
        if (!written)
            kill(pid, SIGKILL);
        return Reap(pid, deadline) && written;
    } catch (...) {
        // Out of memory for the command's strings, or a reader that threw: the text does not go
        // over (a child already started reads the end of its input and ends).
        return false;
    }
}

} // namespace quillorn::os

#endif
