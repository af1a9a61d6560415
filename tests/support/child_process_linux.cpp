/*
 * Runs a child through posix_spawn and remembers whether it has been reaped. ended() polls and
 * kill() blocks, but both set the same flag, after which the id is neither signalled nor waited
 * for again, since the system may reuse it.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/child_process.h"

extern char** environ;

namespace test_support {

struct ChildProcess::Handle {
    pid_t id = -1;
    bool reaped = false;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
    : handle_(std::make_unique<Handle>()) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into words, so words must be complete before this loop and outlive the spawn
    // call.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int error = posix_spawn(&handle_->id, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
    }
}

ChildProcess::~ChildProcess() {
    kill();
}

unsigned long ChildProcess::id() const {
    return static_cast<unsigned long>(handle_->id);
}

bool ChildProcess::ended() {
    if (!handle_->reaped) {
        int status = 0;
        handle_->reaped = waitpid(handle_->id, &status, WNOHANG) == handle_->id;
    }
    return handle_->reaped;
}

void ChildProcess::kill() {
    if (handle_->reaped) {
        return;
    }
    ::kill(handle_->id, SIGKILL);
    int status = 0;
    // A signal handled by the test program can interrupt the wait, which is then simply repeated.
    while (waitpid(handle_->id, &status, 0) < 0 && errno == EINTR) {
    }
    handle_->reaped = true;
}

}  // namespace test_support
