#include "mount_namespace_linux.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace settings_files_test {

PrivateMountNamespace::PrivateMountNamespace() {
    original_ = open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (original_ < 0) {
        refusal_ = std::string("cannot open this thread's mount namespace: ") + std::strerror(errno);
        return;
    }
    if (unshare(CLONE_NEWNS) != 0) {
        refusal_ = std::string("no private mount namespace here (unshare needs root): ") + std::strerror(errno);
        close(original_);
        original_ = -1;
        return;
    }
    // Shared mounts would pass what the test mounts on to the machine's own namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        refusal_ = std::string("cannot make the mounts private: ") + std::strerror(errno);
        setns(original_, CLONE_NEWNS);
        close(original_);
        original_ = -1;
    }
}

PrivateMountNamespace::~PrivateMountNamespace() {
    if (original_ >= 0) {
        // Staying behind would leave the rest of the test program in the test's mounts.
        if (setns(original_, CLONE_NEWNS) != 0) {
            std::abort();
        }
        close(original_);
    }
}

}  // namespace settings_files_test
