#pragma once

#include <string>
#include <string_view>

// The running process and the programs it starts (defined per platform).
namespace platform_support {

// The Windows shell's open action on a file, without waiting. Throws common::OSError.
void shell_open(std::string_view path);

// Starts `program`, found along the search path, with `argument` as its one argument and
// the standard streams inherited; no shell, and no waiting. Throws common::OSError.
void spawn_detached(std::string_view program, std::string_view argument);

}  // namespace platform_support
