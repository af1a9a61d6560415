#include "speech_output/outputs/auto.h"

#include <exception>

#include "common/logging.h"
#include "speech_output/client_library.h"
#include "speech_output/output_classes.h"

namespace speech_output::outputs {
namespace {

// A screen reader's client library ships with the screen reader, not with this program: a
// machine without that reader has none, and must still start.
void leave_out_without_library(const BackendClass& backend, const common::Error& failure) {
    common::get_logger("speech_output")
        .warning("Leaving out %.*s: its client library cannot be loaded: %s",
                 static_cast<int>(backend.settings->name.size()), backend.settings->name.data(), failure.what());
}

}  // namespace

Auto::Auto() : Auto(get_output_classes()) {}

Auto::Auto(const std::vector<BackendClass>& classes) : Output(settings, no_client_library) {
    for (const BackendClass& backend : classes) {
        try {
            outputs_.push_back(backend.construct());
        } catch (const OutputError&) {
            // This back end cannot serve on this machine.
        } catch (const ClientLibraryNotFoundError& failure) {
            leave_out_without_library(backend, failure);
        } catch (const ClientLibraryLoadError& failure) {
            leave_out_without_library(backend, failure);
        }
    }
}

// Every running check of a back end goes through here. The codebase's failures all derive from
// std::exception; whatever else is thrown is no back end's report and is left to the caller.
bool Auto::runs(Output& backend) {
    try {
        return backend.is_active();
    } catch (const std::exception& failure) {
        if (failed_checks_logged_.insert(&backend).second) {
            const std::string_view name = backend.settings().name;
            common::get_logger("speech_output")
                .warning("Passing over %.*s: its running check failed: %s", static_cast<int>(name.size()), name.data(),
                         failure.what());
        }
        return false;
    }
}

Output* Auto::get_first_available_output() {
    for (const std::unique_ptr<Output>& backend : outputs_) {
        if (runs(*backend)) {
            return backend.get();
        }
    }
    return nullptr;
}

void Auto::speak(std::string_view text, const Options& options) {
    if (Output* backend = get_first_available_output()) {
        backend->speak(text, options);
    }
}

void Auto::braille(std::string_view text, const Options& options) {
    if (Output* backend = get_first_available_output()) {
        backend->braille(text, options);
    }
}

void Auto::output(std::string_view text, const Options& options) {
    if (Output* backend = get_first_available_output()) {
        backend->speak(text, options);
    }
}

std::optional<bool> Auto::is_system_output() {
    if (Output* backend = get_first_available_output()) {
        return backend->is_system_output();
    }
    return std::nullopt;
}

bool Auto::is_active() {
    return get_first_available_output() != nullptr;
}

}  // namespace speech_output::outputs
