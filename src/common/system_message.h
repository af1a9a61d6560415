#pragma once

#include <string>

namespace common {

// Windows only: the system's text for an error code (a Win32 error or an HRESULT), without
// the line end it comes with; empty when the system has no text for the code.
std::string system_message(unsigned long code);

}  // namespace common
