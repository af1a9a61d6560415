#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the process's environment and the user's account say (defined per platform).
namespace platform_support {

// The variable's value as UTF-8, or nothing when it is not set.
std::optional<std::string> environment_variable(std::string_view name);

// The home folder of the user's account, asked of the system rather than of HOME.
std::string account_home_folder();

}  // namespace platform_support
