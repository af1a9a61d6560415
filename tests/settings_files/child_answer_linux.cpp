/*
 * Forks a child for each action and brings its text back through a pipe, read until end of file.
 * The namespace form adds two pipes as a handshake. Over one the child reports whether it has
 * entered; over the other the parent releases it, after writing the id maps.
 */
#include "child_answer_linux.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace settings_files_test {

namespace {

std::string read_to_end(int descriptor) {
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = read(descriptor, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

// Ends with _exit so that the child runs no exit handlers and flushes no stdio buffers copied from
// the test process.
[[noreturn]] void send_and_end(int answer, const std::string& text) {
    const ssize_t written = write(answer, text.data(), text.size());
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
}

std::string take_answer(pid_t child, int answer) {
    // Reads before waiting: a child whose answer overfills the pipe blocks in write until it is
    // read, so waiting first would deadlock.
    std::string text = read_to_end(answer);
    close(answer);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
}

void write_map(pid_t child, const char* which, const std::string& line) {
    std::ofstream(std::string("/proc/") + std::to_string(child) + "/" + which) << line;
}

}  // namespace

std::string answer_of_child(const std::function<std::string()>& in_child) {
    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0) {
        return std::string("no pipe: ") + std::strerror(errno);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        send_and_end(answer[1], in_child());
    }
    // The parent's own copy of the write end must go, or read_to_end would never see the end of
    // file.
    close(answer[1]);
    return take_answer(child, answer[0]);
}

std::string in_user_namespace(uid_t outer, const std::string& map, const std::function<std::string()>& action) {
    int ready[2];
    int go[2];
    int answer[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(go, O_CLOEXEC) != 0 || pipe2(answer, O_CLOEXEC) != 0) {
        return std::string("cannot enter: no pipe: ") + std::strerror(errno);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        std::string text;
        // Groups go first and the user last, since giving up root's user id also gives up the
        // right to change groups.
        if (setgroups(0, nullptr) != 0 || setresgid(outer, outer, outer) != 0 || setresuid(outer, outer, outer) != 0) {
            text = std::string("cannot enter: cannot become the user: ") + std::strerror(errno);
        } else if (unshare(CLONE_NEWUSER) != 0) {
            text = std::string("cannot enter: no user namespace: ") + std::strerror(errno);
        }
        char byte = text.empty() ? 1 : 0;
        if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) {
            _exit(1);
        }
        send_and_end(answer[1], text.empty() ? action() : text);
    }
    close(answer[1]);
    char byte = 0;
    if (read(ready[0], &byte, 1) == 1 && byte == 1) {
        write_map(child, "uid_map", map);
        write_map(child, "gid_map", map);
    }
    // A child that reported 0 also waits for this byte before it sends its error text.
    byte = 1;
    (void)!write(go[1], &byte, 1);
    for (int end : {ready[0], ready[1], go[0], go[1]}) {
        close(end);
    }
    return take_answer(child, answer[0]);
}

}  // namespace settings_files_test
