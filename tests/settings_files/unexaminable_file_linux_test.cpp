// A settings file that the system fails to look at for a moment (an I/O error, a network file
// system timing out) is no missing file: the option-per-line store, which makes a missing file
// anew, would write an empty one over the settings.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "settings_files/line_settings.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

using testing::HasSubstr;

#if defined(__x86_64__)
constexpr bool filter_written_here = true;
constexpr unsigned filtered_architecture = AUDIT_ARCH_X86_64;
#else
constexpr bool filter_written_here = false;
constexpr unsigned filtered_architecture = 0;
#endif

// Makes every look at a file by its name fail with EIO in this process from now on: stat(2) and
// its kin, which ask by name with no flags. lstat and fstat go on working, as do opens, reads and
// writes, so a save could still write the file.
bool fail_looks_by_name() {
#if defined(__x86_64__)
    constexpr unsigned errno_eio = SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA);
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, filtered_architecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_stat, 5, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_newfstatat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        // newfstatat(folder, name, status, flags): flags 0 is stat(2).
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[3])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, errno_eio),
    };
    const sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
#else
    return false;
#endif
}

// Runs the action in a child whose looks at files by name fail, and answers what it returned.
std::string with_failing_looks(const std::function<std::string()>& action) {
    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0) {
        return std::string("no pipe: ") + std::strerror(errno);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        const std::string text = fail_looks_by_name() ? action() : std::string("no filter: ") + std::strerror(errno);
        const ssize_t written = write(answer[1], text.data(), text.size());
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(answer[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = read(answer[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    close(answer[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
}

TEST(UnexaminableFileTest, AFileTheSystemFailsToLookAtIsNeitherLoadedAsMissingNorMadeAnew) {
    if (!filter_written_here) {
        GTEST_SKIP() << "the system-call filter that fails the looks is written for x86-64 alone";
    }
    const TemporaryFolder folder;
    const std::string path = folder.file("opts.ini");
    const std::string settings = "# Configuration\ncharge_monitor=on\n";
    write_bytes(path, settings);

    const std::string answer = with_failing_looks([&] {
        return failure_summary([&] {
            LineSettings store(path);
            store.setsave("toggled", Value("yes"));
        });
    });
    EXPECT_THAT(answer, HasSubstr("[Errno 5] Input/output error: '" + path + "'"));
    EXPECT_EQ(read_bytes(path), settings) << "the settings were written over";
}

}  // namespace
}  // namespace settings_files_test
