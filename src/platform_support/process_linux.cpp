/*
 * Starts a program through posix_spawnp and hands its process id to a detached thread that
 * collects its end, so the caller goes on at once. The shell's open action exists here only to
 * throw.
 */
#include "platform_support/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "common/error.h"
#include "common/format.h"
#include "common/repr.h"

extern char** environ;

namespace platform_support {

void shell_open(std::string_view) {
    throw common::OSError("The Windows shell is not available on this system");
}

void spawn_detached(std::string_view program, std::string_view argument) {
    std::string program_text(program);
    std::string argument_text(argument);
    // The views need not end in a NUL and argv wants writable text, so both are copied into
    // strings that outlive the spawn call.
    char* const argv[] = {program_text.data(), argument_text.data(), nullptr};
    pid_t child = 0;
    const int failure = posix_spawnp(&child, program_text.c_str(), nullptr, nullptr, argv, environ);
    if (failure != 0) {
        throw common::OSError(common::format_printf("[Errno %d] %s: %s", failure, std::strerror(failure),
                                                    common::repr(program_text).c_str()));
    }
    // The caller does not wait; a waiter of its own keeps the ended child from lingering.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}

}  // namespace platform_support
