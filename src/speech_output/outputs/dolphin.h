#pragma once

#include <string_view>

#include "speech_output/outputs/base.h"

namespace speech_output::outputs {

// Supports dolphin products.
// Speaks through Dolphin's client library; sends no braille. There is only a 32-bit library: in
// a 64-bit process the back end is built without one and is never active.
// The length passed with each text is the size of its UTF-16 buffer in bytes with the NUL
// (2 × units + 2): counting code points would cut two bytes off per character outside the
// Basic Multilingual Plane, and the reader would lose the end of the text.
class Dolphin : public Output {
public:
    static constexpr ArgType command_types[] = {ArgType::wide_string, ArgType::int32, ArgType::int32};
    static constexpr ArgType action_types[] = {ArgType::int32};
    static constexpr ArgTypesEntry argtypes[] = {
        {"DolAccess_Command", command_types},
        {"DolAccess_Action", action_types},
    };
    static constexpr OutputSettings settings{
        .name = "Dolphin", .lib32 = "dolapi.dll", .argtypes = argtypes, .has_speak = true};

    // The client library's loader error passes unchanged when it cannot be loaded.
    Dolphin();

    // Whether a Dolphin screen reader runs (the library answers 1, 4 or 8); false on any failure
    // of the query.
    bool is_active() override;
    // Silences first when `interrupt` is set, whether or not Dolphin runs, then speaks only while
    // is_active() answers true. Library failures pass to the caller.
    void speak(std::string_view text, const Options& options = {}) override;
    // Without a library common::AttributeError.
    void silence();
};

}  // namespace speech_output::outputs
