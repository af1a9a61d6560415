/*
 * Maps a system name to the back ends compiled in for it. Each entry only points at a class's
 * static settings and a function that constructs it, so building the list starts no back end and
 * loads no client library; that happens when Auto calls construct.
 */
#include "speech_output/outputs/backend_set.h"

#include "speech_output/outputs/dolphin.h"
#include "speech_output/outputs/e_speak.h"
#include "speech_output/outputs/jaws.h"
#include "speech_output/outputs/nvda.h"
#include "speech_output/outputs/pc_talker.h"
#include "speech_output/outputs/sapi5.h"
#include "speech_output/outputs/speech_dispatcher.h"
#include "speech_output/outputs/system_access.h"
#include "speech_output/outputs/voiceover.h"
#include "speech_output/outputs/window_eyes.h"
#include "speech_output/outputs/zdsr.h"

namespace speech_output::outputs {

// An explicit list per system: registration from static objects would take the order in which
// files happen to be linked.
std::vector<BackendClass> backend_set(std::string_view system_name) {
    if (system_name == "Windows") {
        return {output_class<NVDA>(),
                output_class<Jaws>(),
                output_class<SAPI5>(),
                output_class<WindowEyes>(),
                output_class<SystemAccess>(),
                output_class<Dolphin>(),
                output_class<PCTalker>(),
                output_class<ZDSR>()};
    }
    if (system_name == "Darwin") {
        return {output_class<VoiceOver>()};
    }
    if (system_name == "Linux") {
        // by_priority reorders this list only where priorities differ, so moving an entry matters
        // just among equals.
        return {output_class<SpeechDispatcher>(), output_class<ESpeak>()};
    }
    // An empty list leaves Auto without outputs: its calls then do nothing.
    return {};
}

}  // namespace speech_output::outputs
