#include "platform_support/environment.h"

#include <windows.h>

#include "common/utf_windows.h"

namespace platform_support {

std::optional<std::string> environment_variable(std::string_view name) {
    const std::wstring wide_name = common::to_wide(name);
    SetLastError(ERROR_SUCCESS);
    const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (needed == 0) {
        // Zero is both "not set" and "set to empty text"; only the error code tells them apart.
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        return std::string();
    }
    std::wstring value(needed, L'\0');
    const DWORD written = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
    value.resize(written);
    return common::from_wide(value);
}

std::string account_home_folder() {
    // The profile folder, as the system sets it for the account; else drive and path.
    if (auto profile = environment_variable("USERPROFILE")) {
        return *profile;
    }
    return environment_variable("HOMEDRIVE").value_or("") + environment_variable("HOMEPATH").value_or("");
}

}  // namespace platform_support
