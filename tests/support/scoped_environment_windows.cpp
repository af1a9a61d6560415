/*
 * Sets a variable through the wide Windows call, where a null value pointer removes the variable.
 */
#include <windows.h>

#include "common/utf_windows.h"
#include "support/scoped_environment.h"

namespace test_support {

void set_environment(const std::string& name, const std::optional<std::string>& value) {
    SetEnvironmentVariableW(common::to_wide(name).c_str(), value ? common::to_wide(*value).c_str() : nullptr);
}

}  // namespace test_support
