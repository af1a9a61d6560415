#pragma once

#include <memory>
#include <string>
#include <vector>

#include "native_libs/com.h"

namespace speech_output::outputs {

// COM activation for the COM back ends: native_libs::load_com, and once more when it fails with
// an attribute error (a damaged wrapper cache) after the kit has dropped its generated wrappers
// and the folder %LOCALAPPDATA%\Temp\gen_py is gone. Every other failure passes at once; a
// folder that cannot be removed throws common::OSError and stops the retry.
std::shared_ptr<native_libs::AutomationObject> _load_com(const std::vector<std::string>& names);

}  // namespace speech_output::outputs
