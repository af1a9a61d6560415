/*
 * Sends speech and braille to JAWS as calls on one automation object, which the constructor
 * obtains and the other methods share. Speech is a direct method call, while braille travels as a
 * script call written out as text, so it needs its quotes replaced first.
 */
#include "speech_output/outputs/jaws.h"

#include <cstdint>
#include <exception>
#include <string>

#include "native_libs/com.h"
#include "speech_output/outputs/com_retry.h"
#include "speech_output/window_functions.h"

namespace speech_output::outputs {
namespace {

using native_libs::ComValue;

// The answer compares equal to true as a truth value, the whole number 1 or the real 1.0 does;
// VARIANT_TRUE read as a plain integer (-1) does not.
bool equals_true(const ComValue& answer) {
    if (const bool* flag = std::get_if<bool>(&answer)) {
        return *flag;
    }
    if (const std::int32_t* number = std::get_if<std::int32_t>(&answer)) {
        return *number == 1;
    }
    if (const double* real = std::get_if<double>(&answer)) {
        return *real == 1.0;
    }
    return false;
}

}  // namespace

Jaws::Jaws() : Output(settings) {
    start_automation_object([this] { object_ = _load_com({"FreedomSci.JawsApi", "jfwapi"}); });
}

void Jaws::braille(std::string_view text, const Options&) {
    // Works on a copy: say "hi" goes out as BrailleString("say 'hi'").
    std::string quoted(text);
    for (char& character : quoted) {
        if (character == '"') {
            character = '\'';
        }
    }
    object_->call("RunFunction", {"BrailleString(\"" + quoted + "\")"});
}

void Jaws::speak(std::string_view text, const Options& options) {
    object_->call("SayString", {"      " + std::string(text), options.interrupt});
}

bool Jaws::is_active() {
    WindowFunctions* functions = window_functions();
    if (functions == nullptr) {
        return false;
    }
    try {
        if (equals_true(object_->call("SayString", {std::string(), std::int32_t{0}}))) {
            return true;
        }
        // Reached only when the call returned something other than true. A call that throws goes
        // to the handler instead, and the window is not looked for.
        return functions->find_window(u"JFWUI2", u"JAWS") != 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace speech_output::outputs
