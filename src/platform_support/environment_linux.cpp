/*
 * Looks up variables with getenv and the home folder in the user database, keyed by the real user
 * id.
 */
#include "platform_support/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "common/error.h"

namespace platform_support {

std::optional<std::string> environment_variable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::string account_home_folder() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it sets no fixed limit, hence the fallback size. pw_dir points into
    // this buffer, so it is copied out on return.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        throw common::KeyError("getpwuid(): uid not found");
    }
    return found->pw_dir;
}

}  // namespace platform_support
