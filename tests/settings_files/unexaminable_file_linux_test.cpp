// A settings file that the system fails to look at for a moment (an I/O error, a network file
// system timing out) is no missing file: the option-per-line store, which makes a missing file
// anew, would write an empty one over the settings.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "child_answer_linux.h"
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

TEST(UnexaminableFileTest, AFileTheSystemFailsToLookAtIsNeitherLoadedAsMissingNorMadeAnew) {
    if (!filter_written_here) {
        GTEST_SKIP() << "the system-call filter that fails the looks is written for x86-64 alone";
    }
    const TemporaryFolder folder;
    const std::string path = folder.file("opts.ini");
    const std::string settings = "# Configuration\ncharge_monitor=on\n";
    write_bytes(path, settings);

    const std::string answer = answer_of_child([&] {
        if (!fail_looks_by_name()) {
            return std::string("no filter: ") + std::strerror(errno);
        }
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
