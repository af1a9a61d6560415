/*
 * Calls the speech object's methods by name, while the running test looks for a window instead.
 * The two are independent: a constructed object may still be inactive when the window is not
 * there.
 */
#include "speech_output/outputs/window_eyes.h"

#include <exception>
#include <string>

#include "native_libs/com.h"
#include "speech_output/outputs/com_retry.h"
#include "speech_output/window_functions.h"

namespace speech_output::outputs {

WindowEyes::WindowEyes() : Output(settings) {
    start_automation_object([this] { object_ = _load_com({"gwspeak.speak"}); });
}

void WindowEyes::speak(std::string_view text, const Options& options) {
    if (options.interrupt) {
        silence();
    }
    object_->call("SpeakString", {std::string(text)});
}

void WindowEyes::silence() {
    object_->call("Silence");
}

bool WindowEyes::is_active() {
    WindowFunctions* functions = window_functions();
    // Asked anew at each call, so an override or a later successful load counts.
    if (functions == nullptr) {
        return false;
    }
    try {
        return functions->find_window(u"GWMExternalControl", u"External Control") != 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace speech_output::outputs
