#pragma once

#include <string>
#include <vector>

// Runs a program to its end and keeps what it wrote (POSIX systems).
namespace platform_support {

struct CapturedRun {
    // The exit status, or -1 when a signal ended the program (then `signal` names it).
    int exit_status = 0;
    int signal = 0;
    std::string standard_output;
    std::string standard_error;
};

// Runs the program at the path argv[0] with these arguments, each passed on as it stands (no
// shell, no search path), the environment inherited and standard input empty; waits for its
// end. common::OSError when it cannot be started; common::ValueError for an argument that
// holds a NUL byte, which no program could receive whole.
CapturedRun run_captured(const std::vector<std::string>& argv);

}  // namespace platform_support
