#pragma once

#include <string_view>
#include <vector>

#include "speech_output/outputs/backend_class.h"

namespace speech_output::outputs {

// The back ends of one system, in their fixed load order ("Windows", "Darwin" or "Linux",
// compared exactly; any other name has none). Among equal priorities this order decides which
// back end is asked first.
std::vector<BackendClass> backend_set(std::string_view system_name);

}  // namespace speech_output::outputs
