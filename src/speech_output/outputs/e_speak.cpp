/*
 * Speaks through a shared eSpeak NG engine held by pointer. Construction either obtains the engine
 * or leaves the pointer null, and speak and silence both reach it through one accessor that turns
 * null into an exception.
 */
#include "speech_output/outputs/e_speak.h"

#include <iostream>

namespace speech_output::outputs {

ESpeak::ESpeak() : Output(settings, no_client_library) {
    try {
        _ec = load_espeak_core();
    } catch (...) {
        std::cout << "Cannot find espeak.core. Please install libespeak-ng1, the eSpeak NG library." << std::endl;
    }
}

ESpeak::ESpeak(std::shared_ptr<ESpeakCore> engine) : Output(settings, no_client_library), _ec(std::move(engine)) {}

bool ESpeak::is_active() {
    return _ec != nullptr;
}

void ESpeak::speak(std::string_view text, const Options& options) {
    if (options.interrupt) {
        // Cancel has to come before synth, since it drops whatever is queued.
        silence();
    }
    engine().synth(text);
}

void ESpeak::silence() {
    engine().cancel();
}

ESpeakCore& ESpeak::engine() {
    if (!_ec) {
        throw common::AttributeError("Linux ESpeak has no engine");
    }
    return *_ec;
}

}  // namespace speech_output::outputs
