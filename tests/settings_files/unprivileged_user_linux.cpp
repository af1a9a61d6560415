#include "unprivileged_user_linux.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace settings_files_test {

std::string as_unprivileged_user(const std::function<std::string()>& action, std::optional<gid_t> extra_group) {
    if (geteuid() != 0) {
        return action();
    }
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        return std::string("no pipe: ") + std::strerror(errno);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        std::string answer;
        const gid_t groups[1] = {extra_group.value_or(0)};
        if (setgroups(extra_group ? 1 : 0, groups) != 0 ||
            setresgid(unprivileged_id, unprivileged_id, unprivileged_id) != 0 ||
            setresuid(unprivileged_id, unprivileged_id, unprivileged_id) != 0) {
            answer = std::string("could not leave root: ") + std::strerror(errno);
        } else {
            answer = action();
        }
        const ssize_t written = write(pipe_ends[1], answer.data(), answer.size());
        _exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    close(pipe_ends[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t count; (count = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(count));
    }
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return answer;
}

}  // namespace settings_files_test
