#include "support/process_state_linux.h"

#include <sys/wait.h>

#include <fstream>
#include <string>
#include <thread>

namespace test_support {
namespace {

// The state letter of /proc/<id>/stat, or nothing when there is no such process. The letter
// follows the command name, which is in parentheses and may itself hold any character.
char state_of(pid_t id) {
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return '\0';
    }
    const auto end_of_name = line.rfind(')');
    return end_of_name != std::string::npos && end_of_name + 2 < line.size() ? line[end_of_name + 2] : '\0';
}

}  // namespace

bool is_unreaped_child(pid_t id) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(id), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

bool ends_within(pid_t id, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const char state = state_of(id);
        if (state == '\0' || state == 'Z' || state == 'X') {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace test_support
