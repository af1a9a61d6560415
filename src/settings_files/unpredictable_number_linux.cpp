#include <sys/random.h>

#include <cerrno>

#include "common/error.h"
#include "settings_files/pending_names.h"

namespace settings_files {

std::uint64_t unpredictable_number() {
    std::uint64_t number = 0;
    // Eight bytes come whole once the pool is ready, as it is long before any settings are saved.
    while (getrandom(&number, sizeof number, 0) != static_cast<ssize_t>(sizeof number)) {
        if (errno != EINTR) {
            throw common::OSError("The system's random source failed: errno " + std::to_string(errno));
        }
    }
    return number;
}

}  // namespace settings_files
