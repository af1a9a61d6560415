/*
 * Wraps the C runtime's descriptor calls so that failures in opening and duplicating become
 * std::system_error carrying errno.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "support/descriptors.h"

namespace test_support::descriptors {

namespace {

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

// The descriptor opened here is not inherited by child processes, and an existing file is emptied.
int open_for_writing(const std::filesystem::path& file) {
    // Binary: the C runtime writes "\n" as it came, so captured text reads as written.
    const int descriptor =
        ::_wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) {
        fail("_wopen");
    }
    return descriptor;
}

int duplicate(int descriptor) {
    const int copy = ::_dup(descriptor);
    if (copy < 0) {
        fail("_dup");
    }
    return copy;
}

void duplicate_onto(int descriptor, int target) {
    // Unlike POSIX dup2, _dup2 returns 0 on success and not the target, so only a negative result
    // is tested.
    if (::_dup2(descriptor, target) < 0) {
        fail("_dup2");
    }
}

void close(int descriptor) {
    ::_close(descriptor);
}

}  // namespace test_support::descriptors
