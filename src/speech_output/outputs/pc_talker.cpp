/*
 * Passes requests to PC Talker's client library by export name, converting text to code page 932
 * on the way. Failures of the library reach the caller from every method.
 */
#include "speech_output/outputs/pc_talker.h"

#include <cstdint>

#include "speech_output/outputs/code_page_932.h"

namespace speech_output::outputs {

PCTalker::PCTalker() : Output(settings) {}

bool PCTalker::is_active() {
    return library().call("PCTKStatus") != 0;
}

void PCTalker::speak(std::string_view text, const Options& options) {
    if (options.interrupt) {
        // The reset comes first so that it cannot cut off the new text.
        silence();
    }
    library().call("PCTKPRead", {to_code_page_932(text), std::int32_t{0}, std::int32_t{1}});
}

void PCTalker::silence() {
    library().call("PCTKVReset");
}

}  // namespace speech_output::outputs
