#pragma once

#include <string>

namespace common {

// The running program's own file, as the system records it for this process, in UTF-8.
// common::OSError when the system cannot tell.
std::string executable_path();

}  // namespace common
