#pragma once

#include <string_view>

#include "speech_output/outputs/base.h"

namespace speech_output::outputs {

// Supports System Access and System Access Mobile
// Speaks and brailles through the System Access API library, asked before every other screen
// reader. There is only a 32-bit library: in a 64-bit process the back end is built without one
// and is never active.
class SystemAccess : public Output {
public:
    static constexpr ArgType one_wide_string[] = {ArgType::wide_string};
    static constexpr ArgTypesEntry argtypes[] = {
        {"SA_BrlShowTextW", one_wide_string},
        {"SA_SayW", one_wide_string},
    };
    static constexpr OutputSettings settings{.name = "System Access",
                                             .lib32 = "saapi32.dll",
                                             .argtypes = argtypes,
                                             .priority = 99,
                                             .has_speak = true,
                                             .has_braille = true};

    // The client library's loader error passes unchanged when it cannot be loaded.
    SystemAccess();

    // Shows the text whether or not System Access runs; without a library common::AttributeError.
    void braille(std::string_view text, const Options& options = {}) override;
    // Speaks only while is_active() answers true, else drops the text; System Access takes no
    // interrupt, so `interrupt` changes nothing.
    void speak(std::string_view text, const Options& options = {}) override;
    // Whether the library reports System Access running (any non-zero answer); false on any
    // failure of the query.
    bool is_active() override;
};

}  // namespace speech_output::outputs
