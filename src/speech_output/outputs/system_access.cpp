#include "speech_output/outputs/system_access.h"

#include "common/utf.h"

namespace speech_output::outputs {

SystemAccess::SystemAccess() : Output(settings) {}

void SystemAccess::braille(std::string_view text, const Options&) {
    library().call("SA_BrlShowTextW", {common::utf8_to_utf16(text)});
}

void SystemAccess::speak(std::string_view text, const Options&) {
    // Callers other than the automatic output may not have asked first.
    if (!is_active()) {
        return;
    }
    library().call("SA_SayW", {common::utf8_to_utf16(text)});
}

bool SystemAccess::is_active() {
    try {
        return library().call("SA_IsRunning") != 0;
    } catch (...) {
        return false;
    }
}

}  // namespace speech_output::outputs
