/*
 * Speaks through one SAPI voice object, with a table of installed voices read at construction.
 * Rate, volume and the current voice live in the engine and are asked for each time, while the
 * pitch is kept here and wrapped around each text as markup. Voice changes look up the table by
 * description and hand the engine the stored object. Values coming back from the engine pass
 * through small converters that throw TypeError when the type is not the expected one.
 */
#include "speech_output/outputs/sapi5.h"

#include <algorithm>
#include <cmath>

#include "common/format.h"
#include "common/logging.h"
#include "common/repr.h"
#include "native_libs/com.h"
#include "speech_output/outputs/com_retry.h"

namespace speech_output::outputs {
namespace {

using native_libs::AutomationObject;
using native_libs::ComValue;

const common::Logger& log() {
    return common::get_logger("speech_output.outputs.sapi5");
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
long long round_half_even(double value) {
    double rounded = std::round(value);
    // Only exact halves need correcting, since std::round moves them away from zero. For 2.5 it
    // gives 3, then 2 * round(1.25) gives 2; for 3.5, 2 * round(1.75) gives 4.
    if (std::fabs(value - std::trunc(value)) == 0.5) {
        rounded = 2.0 * std::round(value / 2.0);
    }
    return static_cast<long long>(rounded);
}

// The text is spoken as markup: "&" and "<" would make it ill-formed, and the engine would
// then speak nothing.
std::string escape_markup(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char character : text) {
        if (character == '&') {
            escaped += "&amp;";
        } else if (character == '<') {
            escaped += "&lt;";
        } else {
            escaped += character;
        }
    }
    return escaped;
}

// The converters accept exactly one alternative of the variant and convert nothing: a number is
// not turned into text here.
std::string text_of(const ComValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    throw common::TypeError("The engine answered no text");
}

int number_of(const ComValue& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        return *number;
    }
    throw common::TypeError("The engine answered no whole number");
}

std::shared_ptr<AutomationObject> object_of(const ComValue& value) {
    // A null object pointer is refused like a wrong type, so callers can use the result without
    // checking it.
    if (const auto* object = std::get_if<std::shared_ptr<AutomationObject>>(&value); object != nullptr && *object) {
        return *object;
    }
    throw common::TypeError("The engine answered no object");
}

}  // namespace

SAPI5::SAPI5() : Output(settings, no_client_library) {
    // Both steps sit in one callable, so a failure to read the voices is handled like a failure to
    // start the object. Each run assigns both members anew.
    start_automation_object([this] {
        object_ = _load_com({"SAPI.SPVoice"});
        _voices = _available_voices();
    });
    _pitch = 0;
}

SAPI5::VoiceTable SAPI5::_available_voices() {
    VoiceTable voices;
    const std::shared_ptr<AutomationObject> collection = object_of(object_->call("GetVoices"));
    for (std::shared_ptr<AutomationObject>& voice : native_libs::items_of(*collection)) {
        std::string description = text_of(voice->call("GetDescription"));
        const auto known = std::find_if(voices.begin(), voices.end(),
                                        [&](const auto& entry) { return entry.first == description; });
        // Descriptions are the lookup key and must stay unique. Voices A, B, A give the order A,
        // B, with A holding the third object.
        if (known != voices.end()) {
            known->second = std::move(voice);
        } else {
            voices.emplace_back(std::move(description), std::move(voice));
        }
    }
    return voices;
}

std::vector<std::string> SAPI5::list_voices() const {
    std::vector<std::string> descriptions;
    for (const auto& entry : _voices) {
        descriptions.push_back(entry.first);
    }
    return descriptions;
}

std::string SAPI5::get_voice() {
    // Asks the engine for its present voice instead of remembering the last one set.
    return text_of(object_of(object_->get("Voice"))->call("GetDescription"));
}

void SAPI5::set_voice(std::string_view value) {
    // A string_view need not end in a null character, so its length is passed along with the
    // pointer.
    log().debug("Setting SAPI5 voice to \"%.*s\"", static_cast<int>(value.size()), value.data());
    const auto found =
        std::find_if(_voices.begin(), _voices.end(), [&](const auto& entry) { return entry.first == value; });
    // The check comes before any write, so an unknown description leaves the engine's voice as it
    // was.
    if (found == _voices.end()) {
        throw common::KeyError(common::repr(value));
    }
    object_->put_ref("Voice", found->second);
    // The engine takes its own audio output back only when it is written again.
    object_->put_ref("AudioOutput", object_->get("AudioOutput"));
}

double SAPI5::get_pitch() const {
    return _pitch;
}

void SAPI5::set_pitch(double value) {
    // The pitch is shown and sent as a whole number: a value that has none (NaN, infinities,
    // magnitudes beyond 2^63) cannot be converted at all.
    if (!(value >= -0x1p63 && value < 0x1p63)) {
        throw OutputError(common::format_printf("Pitch must be a number that rounds to a whole number: %g", value));
    }
    log().debug("Setting pitch to %lld", static_cast<long long>(value));
    // Stored unrounded, so get_pitch returns exactly what was set; rounding happens when a text is
    // spoken.
    _pitch = value;
}

int SAPI5::get_rate() {
    return number_of(object_->get("Rate"));
}

void SAPI5::set_rate(int value) {
    log().debug("Setting rate to %d", value);
    object_->put("Rate", static_cast<std::int32_t>(value));
}

int SAPI5::get_volume() {
    return number_of(object_->get("Volume"));
}

void SAPI5::set_volume(int value) {
    object_->put("Volume", static_cast<std::int32_t>(value));
}

void SAPI5::speak(std::string_view text, const Options& options) {
    if (options.interrupt) {
        silence();
    }
    // The pitch element is added after escaping, so its own brackets survive. A pitch of 3.5 is
    // sent as 4.
    const std::string markup = common::format_printf("<pitch absmiddle=\"%lld\">%s</pitch>", round_half_even(_pitch),
                                                     escape_markup(text).c_str());
    // The flags combine to 1 | 8 = 9: return without waiting, and parse the string as XML so that
    // the pitch element takes effect.
    object_->call("Speak", {markup, static_cast<std::int32_t>(SVSFlagsAsync | SVSFIsXML)});
}

void SAPI5::silence() {
    // The flags combine to 1 | 2 = 3. The purge is requested through Speak itself, and the
    // asynchronous flag keeps the caller from waiting.
    object_->call("Speak", {std::string(), static_cast<std::int32_t>(SVSFlagsAsync | SVSFPurgeBeforeSpeak)});
}

bool SAPI5::is_active() {
    // Tells only whether the voice object is held; the engine is not asked.
    return object_ != nullptr;
}

}  // namespace speech_output::outputs
