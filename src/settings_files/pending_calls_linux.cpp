/*
 * Routes three file system calls through a replaceable object: pending_calls() returns the
 * override set by a ScopedPendingCalls, or else the plain system calls.
 */
#include "settings_files/pending_calls_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace settings_files {

namespace {

// Returned by reference so that the scope object can swap the pointer itself; null means no
// override.
PendingCalls*& active_calls() {
    static PendingCalls* calls = nullptr;
    return calls;
}

}  // namespace

int PendingCalls::open_file(const char* path, int flags, mode_t mode) {
    return open(path, flags, mode);
}

int PendingCalls::name_file(int descriptor, const char* name) {
    // The open file's entry under /proc stands for the file itself, which has no name to link.
    const std::string open_file = "/proc/self/fd/" + std::to_string(descriptor);
    // The /proc entry is a symbolic link, and without AT_SYMLINK_FOLLOW the link itself would be
    // named instead of the open file.
    return linkat(AT_FDCWD, open_file.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW);
}

ssize_t PendingCalls::write_file(int descriptor, const void* bytes, std::size_t count) {
    return write(descriptor, bytes, count);
}

PendingCalls& pending_calls() {
    static PendingCalls system_calls;
    PendingCalls* const calls = active_calls();
    return calls != nullptr ? *calls : system_calls;
}

ScopedPendingCalls::ScopedPendingCalls(PendingCalls& calls) : ScopedOverride(active_calls(), &calls) {}

}  // namespace settings_files
