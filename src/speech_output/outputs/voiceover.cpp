/*
 * Forwards each call to the "voiceover" application handle; the constructor needs the bridge
 * before the handle, as the members' declaration order ensures.
 */
#include "speech_output/outputs/voiceover.h"

namespace speech_output::outputs {

VoiceOver::VoiceOver()
    : Output(settings, no_client_library), bridge_(load_scripting_bridge()), app(bridge_->app("voiceover")) {}

bool VoiceOver::is_active() {
    return app->isrunning();
}

void VoiceOver::speak(std::string_view text, const Options&) {
    app->output(text);
}

void VoiceOver::silence() {
    app->output("");
}

}  // namespace speech_output::outputs
