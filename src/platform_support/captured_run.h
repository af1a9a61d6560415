#pragma once

#include <poll.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/scoped_override.h"

// Runs a program to its end and keeps what it wrote (POSIX systems).
namespace platform_support {

struct CapturedRun {
    // The exit status, or -1 when a signal ended the program (then `signal` names it).
    int exit_status = 0;
    int signal = 0;
    std::string standard_output;
    std::string standard_error;
};

// The program had not ended when its time was up; it has been killed and reaped.
class CapturedRunTimeout : public common::OSError {
public:
    using OSError::OSError;
};

// Runs the program at the path argv[0] with these arguments, each passed on as it stands (no
// shell, no search path), the environment inherited and standard input empty; waits for its
// end, at most `time_limit` when one is given. The program gets a process group of its own,
// killed as a whole (SIGKILL) when the time is up. Whatever happens, the program is reaped
// before this returns or throws. common::OSError when it cannot be started or its output cannot
// be read; CapturedRunTimeout past the time limit; common::ValueError for an argument that
// holds a NUL byte, which no program could receive whole.
CapturedRun run_captured(const std::vector<std::string>& argv,
                         std::optional<std::chrono::milliseconds> time_limit = std::nullopt);

// The poll(2) through which run_captured waits for the program's output.
using OutputPoll = std::function<int(pollfd* fds, nfds_t count, int timeout_ms)>;

// For tests: makes run_captured wait through `poll` while alive. Nests like a scope.
class ScopedOutputPoll : public common::ScopedOverride<OutputPoll> {
public:
    explicit ScopedOutputPoll(OutputPoll poll);
};

}  // namespace platform_support
