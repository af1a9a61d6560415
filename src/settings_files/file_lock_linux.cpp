/*
 * Takes flock locks by polling: a non-blocking attempt, a pause of 5 ms, then another until the
 * deadline passes. The limit lives in one process-wide value, which ScopedLockLimit replaces while
 * it is alive.
 */
#include "settings_files/file_lock_linux.h"

#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "common/error.h"
#include "common/format.h"
#include "common/repr.h"

namespace settings_files {

namespace {

std::chrono::milliseconds& lock_limit() {
    static std::chrono::milliseconds limit{5000};
    return limit;
}

}  // namespace

bool lock_file(int descriptor, FileLock kind, const std::string& path) {
    using Clock = std::chrono::steady_clock;
    // Read once, so that the deadline and the time named in the error agree.
    const std::chrono::milliseconds limit = current_lock_limit();
    const Clock::time_point deadline = Clock::now() + limit;
    // LOCK_NB makes flock return at once with EWOULDBLOCK; a blocking call could outwait the
    // deadline.
    const int operation = (kind == FileLock::shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    while (flock(descriptor, operation) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            // ENOLCK, EOPNOTSUPP and the like: a file system without locks.
            return false;
        }
        // Checked only after a refused attempt, so even a limit of zero tries the lock once.
        if (Clock::now() >= deadline) {
            throw common::OSError(common::format_printf("%s stayed locked by another process for %lld ms",
                                                        common::repr(path).c_str(),
                                                        static_cast<long long>(limit.count())));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::chrono::milliseconds current_lock_limit() {
    return lock_limit();
}

ScopedLockLimit::ScopedLockLimit(std::chrono::milliseconds limit) : ScopedOverride(lock_limit(), limit) {}

}  // namespace settings_files
