/*
 * Reads the target of this process's /proc/self/exe link, throwing an OSError with the errno
 * number and text when that fails.
 */
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "common/error.h"
#include "common/executable_path.h"
#include "common/format.h"

namespace common {

std::string executable_path() {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
        // Saved at once, since later library calls may change errno.
        const int error = errno;
        throw OSError(format_printf("[Errno %d] %s: '/proc/self/exe'", error, std::strerror(error)));
    }
    // readlink adds no terminating null; its count alone tells where the path ends.
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

}  // namespace common
