#include "platform_support/captured_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>
#include <utility>

#include "common/error.h"
#include "common/format.h"
#include "common/repr.h"

extern char** environ;

namespace platform_support {
namespace {

using Clock = std::chrono::steady_clock;
// The moment a run's time is up; never for a run without a time limit.
using Deadline = Clock::time_point;
constexpr Deadline never = Deadline::max();

[[noreturn]] void throw_os_error(int error, const std::string& what) {
    throw common::OSError(common::format_printf("[Errno %d] %s: %s", error, std::strerror(error), what.c_str()));
}

// Both ends close on exec; the child gets its end again through dup2, which clears the flag.
struct Pipe {
    std::array<int, 2> ends{-1, -1};

    Pipe() {
        if (pipe2(ends.data(), O_CLOEXEC) != 0) {
            throw_os_error(errno, "pipe");
        }
    }
    ~Pipe() {
        close_end(0);
        close_end(1);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int read_end() const { return ends[0]; }
    int write_end() const { return ends[1]; }
    void close_end(int end) {
        if (ends[end] >= 0) {
            ::close(ends[end]);
            ends[end] = -1;
        }
    }
};

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// The child leads a process group of its own, so that killing it reaches what it started too
// (a shell's own children).
class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attributes_);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes_, 0);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

OutputPoll& output_poll() {
    static OutputPoll poll;
    return poll;
}

// The milliseconds from `now` to the deadline, rounded up, as poll() takes them; -1 for never.
int milliseconds_left(Deadline deadline, Clock::time_point now) {
    if (deadline == never) {
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

// The started child. Unless its end has been collected, it is killed with its process group
// and reaped when this goes, so that no way out of run_captured (a failed read, a timeout)
// leaves it running or a zombie.
class Child {
public:
    explicit Child(pid_t id) : id_(id) {}
    ~Child() {
        if (reaped_) {
            return;
        }
        // Safe while unreaped: the child's id, and so its group's, cannot have been reused.
        ::kill(-id_, SIGKILL);
        ::kill(id_, SIGKILL);  // in case it left its group
        int status = 0;
        while (waitpid(id_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The wait status once the child has ended; nothing when the deadline passes first. A child
    // that closed its output can still linger, so the deadline bounds this wait too.
    std::optional<int> wait_until(Deadline deadline) {
        int status = 0;
        for (;;) {
            const pid_t ended = waitpid(id_, &status, deadline == never ? 0 : WNOHANG);
            if (ended == id_) {
                reaped_ = true;
                return status;
            }
            if (ended < 0 && errno != EINTR) {
                const int error = errno;
                reaped_ = true;  // not ours to wait for (any more): never kill that id
                throw_os_error(error, "waitpid");
            }
            if (ended == 0) {
                const Clock::time_point now = Clock::now();
                if (now >= deadline) {
                    return std::nullopt;
                }
                std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(5), deadline - now));
            }
        }
    }

private:
    pid_t id_;
    bool reaped_ = false;
};

// Reads both pipes to their ends at once, so a child that fills one while this waits on the
// other cannot block. False when the deadline passes first. The deadline is checked on every
// pass: a program that never pauses its writing always has output ready, so poll alone would
// never time out.
bool drain(Pipe& out, Pipe& err, CapturedRun& run, Deadline deadline) {
    std::array<pollfd, 2> fds{pollfd{out.read_end(), POLLIN, 0}, pollfd{err.read_end(), POLLIN, 0}};
    std::array<std::string*, 2> sinks{&run.standard_output, &run.standard_error};
    int open_count = 2;
    while (open_count > 0) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            return false;
        }
        const OutputPoll& poll = output_poll();
        const int timeout = milliseconds_left(deadline, now);
        const int ready = poll ? poll(fds.data(), fds.size(), timeout) : ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_os_error(errno, "poll");
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            std::array<char, 4096> buffer;
            const ssize_t count = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (count > 0) {
                sinks[i]->append(buffer.data(), static_cast<std::size_t>(count));
            } else if (count == 0) {
                fds[i].fd = -1;  // poll skips negative descriptors
                --open_count;
            } else if (errno != EINTR) {
                throw_os_error(errno, "read");
            }
        }
    }
    return true;
}

[[noreturn]] void throw_timeout(const std::string& program, std::chrono::milliseconds time_limit) {
    throw CapturedRunTimeout(common::format_printf("%s did not end within %lld ms", common::repr(program).c_str(),
                                                   static_cast<long long>(time_limit.count())));
}

}  // namespace

CapturedRun run_captured(const std::vector<std::string>& argv, std::optional<std::chrono::milliseconds> time_limit) {
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        if (argument.find('\0') != std::string::npos) {
            throw common::ValueError("embedded null byte in an argument of " + common::repr(argv.front()));
        }
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);

    Pipe out;
    Pipe err;
    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), out.write_end(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.get(), err.write_end(), STDERR_FILENO);
    SpawnAttributes attributes;

    const Deadline deadline = time_limit ? Clock::now() + *time_limit : never;
    pid_t id = 0;
    const int failure = posix_spawn(&id, arguments.front(), actions.get(), attributes.get(), arguments.data(), environ);
    if (failure != 0) {
        throw_os_error(failure, common::repr(argv.front()));
    }
    Child child(id);
    out.close_end(1);
    err.close_end(1);

    CapturedRun run;
    if (!drain(out, err, run, deadline)) {
        throw_timeout(argv.front(), *time_limit);
    }
    const std::optional<int> status = child.wait_until(deadline);
    if (!status) {
        throw_timeout(argv.front(), *time_limit);
    }
    if (WIFSIGNALED(*status)) {
        run.exit_status = -1;
        run.signal = WTERMSIG(*status);
    } else {
        run.exit_status = WEXITSTATUS(*status);
    }
    return run;
}

ScopedOutputPoll::ScopedOutputPoll(OutputPoll poll) : ScopedOverride(output_poll(), std::move(poll)) {}

}  // namespace platform_support
