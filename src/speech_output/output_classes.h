#pragma once

#include <vector>

#include "speech_output/outputs/backend_class.h"

namespace speech_output {

// The back-end classes of the running system, lowest priority first; equal priorities keep the
// back-end set's load order.
std::vector<outputs::BackendClass> get_output_classes();

// `classes` sorted by priority, lowest first; a stable sort, so equal priorities keep their order.
std::vector<outputs::BackendClass> by_priority(std::vector<outputs::BackendClass> classes);

}  // namespace speech_output
