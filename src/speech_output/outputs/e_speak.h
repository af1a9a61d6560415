#pragma once

#include <memory>
#include <string_view>

#include "speech_output/outputs/base.h"
#include "speech_output/outputs/espeak_core.h"

namespace speech_output::outputs {

// Speaks with the eSpeak NG synthesizer, after Speech Dispatcher. Built without the engine (so
// inactive for good) when libespeak-ng cannot be loaded, with a notice on standard output.
class ESpeak : public Output {
public:
    static constexpr OutputSettings settings{.name = "Linux ESpeak", .priority = 101, .has_speak = true};

    ESpeak();
    // Speaks with `engine` instead of the process's eSpeak NG.
    explicit ESpeak(std::shared_ptr<ESpeakCore> engine);

    // True exactly when the engine was loaded, whether or not it can make a sound.
    bool is_active() override;
    // Hands `text` to the engine, stopping it first when `interrupt` is set. Engine failures
    // (ESpeakError) pass through; without the engine common::AttributeError.
    void speak(std::string_view text, const Options& options = {}) override;
    void silence();

private:
    ESpeakCore& engine();

    std::shared_ptr<ESpeakCore> _ec;
};

}  // namespace speech_output::outputs
