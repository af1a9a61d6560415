/*
 * Runs a callable without root's rights, directly or in a child process, and hands back the string
 * it produced.
 */
#include "unprivileged_user_linux.h"

#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "child_answer_linux.h"

namespace settings_files_test {

std::string as_unprivileged_user(const std::function<std::string()>& action, std::optional<gid_t> extra_group) {
    if (geteuid() != 0) {
        return action();
    }
    return answer_of_child([&] {
        const gid_t groups[1] = {extra_group.value_or(0)};
        // Groups and group ids go first: once setresuid has dropped root, the process may no
        // longer change them.
        if (setgroups(extra_group ? 1 : 0, groups) != 0 ||
            setresgid(unprivileged_id, unprivileged_id, unprivileged_id) != 0 ||
            setresuid(unprivileged_id, unprivileged_id, unprivileged_id) != 0) {
            return std::string("could not leave root: ") + std::strerror(errno);
        }
        return action();
    });
}

}  // namespace settings_files_test
