#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "speech_output/outputs/espeak_core.h"

// For tests: starts this process's eSpeak NG engine synthesising into memory instead of the
// sound card (a machine without one "plays" without a sound), and counts what it produced.
// Call before anything builds an eSpeak back end: the engine's first start decides.
namespace speech_output_test {

void capture_espeak();
// Samples the engine produced since the process started.
std::size_t espeak_samples();

// The process's engine with a log of what it was asked: "synth <text>" and "cancel".
class RecordingESpeakCore : public speech_output::outputs::ESpeakCore {
public:
    RecordingESpeakCore();

    void synth(std::string_view text) override;
    void cancel() override;

    const std::vector<std::string>& calls() const { return calls_; }

private:
    std::shared_ptr<speech_output::outputs::ESpeakCore> real_;
    std::vector<std::string> calls_;
};

}  // namespace speech_output_test
