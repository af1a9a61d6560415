/*
 * Turns requests into calls by name into NVDA's client library, with text converted from UTF-8 to
 * UTF-16 on the way. Only the running check swallows failures.
 */
#include "speech_output/outputs/nvda.h"

#include "common/utf.h"

namespace speech_output::outputs {

NVDA::NVDA() : Output(settings) {}

bool NVDA::is_active() {
    try {
        // The controller answers 0 when NVDA runs, an error code otherwise.
        return library().call("nvdaController_testIfRunning") == 0;
    } catch (...) {
        return false;
    }
}

void NVDA::braille(std::string_view text, const Options&) {
    library().call("nvdaController_brailleMessage", {common::utf8_to_utf16(text)});
}

void NVDA::speak(std::string_view text, const Options& options) {
    if (options.interrupt) {
        // Must precede the new text, which a later cancel would stop as well.
        silence();
    }
    library().call("nvdaController_speakText", {common::utf8_to_utf16(text)});
}

void NVDA::silence() {
    library().call("nvdaController_cancelSpeech");
}

}  // namespace speech_output::outputs
