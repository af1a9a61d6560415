/*
 * Sets a variable through the wide-character call, or removes it when there is no value, since a
 * null pointer deletes it.
 */
#include <windows.h>

#include "common/utf_windows.h"
#include "platform_support/scoped_environment.h"

namespace platform_support_test {

void set_environment(const std::string& name, const std::optional<std::string>& value) {
    SetEnvironmentVariableW(common::to_wide(name).c_str(), value ? common::to_wide(*value).c_str() : nullptr);
}

}  // namespace platform_support_test
