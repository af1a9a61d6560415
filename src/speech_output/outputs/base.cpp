/*
 * Gives back ends their shared start-up and default behaviour. The loading constructor picks a
 * client library by bitness and declares its parameter types, and derived classes then make their
 * calls through library(). The settings flags steer output() to the speak and braille overrides.
 */
#include "speech_output/outputs/base.h"

#include "common/format.h"
#include "common/platform_info.h"
#include "common/repr.h"
#include "common/runtime_errors.h"
#include "speech_output/load_library.h"

namespace speech_output::outputs {

Output::Output(const OutputSettings& settings, NoClientLibrary) : settings_(settings) {}

Output::Output(const OutputSettings& settings) : settings_(settings) {
    is_32bit_ = common::current_platform().bits == 32;
    // An empty lib32 falls through to lib64 even in a 32-bit process. With only lib32 set, as for
    // Dolphin, a 64-bit process matches neither branch and lib_ stays null without an error.
    if (!settings_.lib32.empty() && *is_32bit_) {
        lib_ = load_library(std::string(settings_.lib32), settings_.cdll);
    } else if (!settings_.lib64.empty()) {
        lib_ = load_library(std::string(settings_.lib64), settings_.cdll);
    }
    if (!lib_) {
        return;
    }
    for (const ArgTypesEntry& entry : settings_.argtypes) {
        try {
            lib_->set_argtypes(entry.export_name, {entry.types.begin(), entry.types.end()});
        } catch (const common::AttributeError&) {
            // Only a later call of that export will fail.
        }
    }
}

ClientLibrary& Output::library() const {
    if (!lib_) {
        // Throwing here lets a back end without a library be constructed and fail only once it is
        // used.
        throw common::AttributeError(common::format_printf("%s has no client library in a %d-bit process",
                                                           common::repr(settings_.name).c_str(),
                                                           is_32bit_.value_or(false) ? 32 : 64));
    }
    return *lib_;
}

void Output::output(std::string_view text, const Options& options) {
    if (!settings_.has_speak && !settings_.has_braille) {
        throw common::RuntimeError("Output " + common::repr(settings_.name) +
                                   " does not have any method defined to output");
    }
    // Not an either-or: with both flags set the text is spoken and then brailled, and an exception
    // from speak keeps braille from running.
    if (settings_.has_speak) {
        speak(text, options);
    }
    if (settings_.has_braille) {
        braille(text, options);
    }
}

std::optional<bool> Output::is_system_output() {
    return settings_.system_output;
}

void Output::speak(std::string_view, const Options&) {}

void Output::braille(std::string_view, const Options&) {}

}  // namespace speech_output::outputs
