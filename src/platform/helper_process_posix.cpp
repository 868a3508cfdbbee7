#include "platform/helper_process.h"

#ifndef _WIN32

#include "core/errors.h"
#include "platform/os_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

extern char** environ;

namespace quillorn::os {

namespace {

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

} // namespace

HelperProcess::HelperProcess(const std::string& program) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        Fail(errno);
    if (pipe2(out, O_CLOEXEC) != 0) {
        const int code = errno;
        close(in[0]);
        close(in[1]);
        Fail(code);
    }
    input_ = in[1];
    output_ = out[0];
    // Writes wait for the helper only as long as it keeps reading (Write).
    fcntl(input_, F_SETFL, fcntl(input_, F_GETFL) | O_NONBLOCK);
    int childIn = in[0];
    int childOut = out[1];

    SpawnSetup setup;
    // The helper's only open files are its two pipes and the error output; it starts with no
    // signal blocked, whatever this thread blocks.
    posix_spawn_file_actions_adddup2(&setup.actions, childIn, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, childOut, STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    posix_spawn_file_actions_addchdir_np(&setup.actions, "/");
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int code = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv, environ);
    Close(childIn);
    Close(childOut);
    if (code != 0) {
        Close(input_);
        Close(output_);
        Fail(code);
    }
}

HelperProcess::~HelperProcess() {
    Close(input_);
    Close(output_);
}

bool HelperProcess::Write(const char* data, std::size_t size, std::chrono::milliseconds patience) {
    if (input_ < 0)
        return false;
    // A helper that has gone must not end this program with SIGPIPE: the signal is held back
    // for this thread while writing, and taken away if the write raised it.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    bool ok = true;
    while (size > 0) {
        const ssize_t n = write(input_, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // The pipe is full: wait for the helper to take some of it, not for ever.
                pollfd wait{input_, POLLOUT, 0};
                const int ready = poll(&wait, 1, static_cast<int>(patience.count()));
                if (ready > 0 || (ready < 0 && errno == EINTR))
                    continue;
            }
            ok = false;
            break;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    if (!ok && !alreadyPending) {
        const timespec now{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return ok;
}

void HelperProcess::CloseInput() {
    Close(input_);
}

HelperProcess::Answer HelperProcess::WaitForWord(std::chrono::milliseconds timeout) {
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

} // namespace quillorn::os

#endif
