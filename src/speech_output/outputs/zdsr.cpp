#include "speech_output/outputs/zdsr.h"

#include <concepts>
#include <cstdint>
#include <string>

#include "common/utf.h"

namespace speech_output::outputs {
namespace {

// No export of this library has declared parameter types, so the library would pass UTF-8 bytes
// to a wide parameter unchecked: every call goes through here, which takes text only as UTF-16.
template <typename... Arguments>
    requires((std::same_as<Arguments, std::int32_t> || std::same_as<Arguments, std::u16string>) && ...)
std::int32_t call_export(ClientLibrary& library, std::string_view export_name, const Arguments&... arguments) {
    return library.call(export_name, {ClientArg(arguments)...});
}

}  // namespace

ZDSR::ZDSR() : Output(settings) {}

void ZDSR::load() {
    // An empty std::u16string reaches the export as a pointer to a NUL, never a null pointer.
    call_export(library(), "InitTTS", std::int32_t{0}, std::u16string{});
    is_loaded_ = true;
}

bool ZDSR::is_active() {
    try {
        if (!is_loaded_) {
            load();
        }
        constexpr std::int32_t not_running = 2;
        return call_export(library(), "GetSpeakState") != not_running;
    } catch (...) {
        return false;
    }
}

void ZDSR::speak(std::string_view text, const Options& options) {
    if (!is_loaded_) {
        load();
    }
    call_export(library(), "Speak", common::utf8_to_utf16(text), std::int32_t{options.interrupt});
}

void ZDSR::silence() {
    if (!is_loaded_) {
        load();
    }
    call_export(library(), "StopSpeak");
}

}  // namespace speech_output::outputs
