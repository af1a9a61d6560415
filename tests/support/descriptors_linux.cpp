/*
 * Wraps the POSIX descriptor calls so that failures in opening and duplicating become
 * std::system_error.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "support/descriptors.h"

namespace test_support::descriptors {

namespace {

// Reads errno, so it must be called directly after the failed call.
[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

int open_for_writing(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        fail("open");
    }
    return descriptor;
}

int duplicate(int descriptor) {
    const int copy = ::dup(descriptor);
    if (copy < 0) {
        fail("dup");
    }
    return copy;
}

void duplicate_onto(int descriptor, int target) {
    // The target does not inherit close-on-exec, so a child started during a capture writes to the
    // file too.
    if (::dup2(descriptor, target) < 0) {
        fail("dup2");
    }
}

void close(int descriptor) {
    ::close(descriptor);
}

}  // namespace test_support::descriptors
