#pragma once

#include <cstddef>

// For tests: starts this process's eSpeak NG engine synthesising into memory instead of the
// sound card (a machine without one "plays" without a sound), and counts what it produced.
// Call before anything builds an eSpeak back end: the engine's first start decides.
namespace speech_output_test {

void capture_espeak();
// Samples the engine produced since the process started.
std::size_t espeak_samples();

}  // namespace speech_output_test
