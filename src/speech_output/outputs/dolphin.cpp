/*
 * Drives Dolphin through three exports of its client library: one query decides whether it runs,
 * one command speaks and one action silences.
 */
#include "speech_output/outputs/dolphin.h"

#include <cstdint>

#include "common/utf.h"

namespace speech_output::outputs {
namespace {

// The action that stops Dolphin's speech.
constexpr std::int32_t stop_speech_action = 141;

}  // namespace

Dolphin::Dolphin() : Output(settings) {}

bool Dolphin::is_active() {
    try {
        const std::int32_t system = library().call("DolAccess_GetSystem");
        return system == 1 || system == 4 || system == 8;
    } catch (...) {
        // Also catches the AttributeError library() throws when there is no library, so a 64-bit
        // process reads as not running.
        return false;
    }
}

void Dolphin::speak(std::string_view text, const Options& options) {
    if (options.interrupt) {
        silence();
    }
    if (!is_active()) {
        return;
    }
    const std::u16string wide = common::utf8_to_utf16(text);
    // "Hi" is 2 units, giving 2 × 2 + 2 = 6 bytes.
    const auto buffer_bytes = static_cast<std::int32_t>(2 * wide.size() + 2);
    library().call("DolAccess_Command", {wide, buffer_bytes, std::int32_t{1}});
}

void Dolphin::silence() {
    library().call("DolAccess_Action", {stop_speech_action});
}

}  // namespace speech_output::outputs
