#include "speech_output/outputs/backend_set.h"

#include "speech_output/outputs/e_speak.h"
#include "speech_output/outputs/sapi5.h"
#include "speech_output/outputs/speech_dispatcher.h"

namespace speech_output::outputs {

// An explicit list per system: registration from static objects would take the order in which
// files happen to be linked.
std::vector<BackendClass> backend_set(std::string_view system_name) {
    if (system_name == "Windows") {
        // Load order: nvda, jaws, sapi5, window_eyes, system_access, dolphin, pc_talker, zdsr.
        return {output_class<SAPI5>()};
    }
    if (system_name == "Darwin") {
        // Load order: voiceover.
        return {};
    }
    if (system_name == "Linux") {
        return {output_class<SpeechDispatcher>(), output_class<ESpeak>()};
    }
    return {};
}

}  // namespace speech_output::outputs
