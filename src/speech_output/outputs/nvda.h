#pragma once

#include <string_view>

#include "speech_output/outputs/base.h"

namespace speech_output::outputs {

// Supports The NVDA screen reader
// Speaks, brailles and silences through NVDA's controller client library.
class NVDA : public Output {
public:
    static constexpr ArgType one_wide_string[] = {ArgType::wide_string};
    static constexpr ArgTypesEntry argtypes[] = {
        {"nvdaController_brailleMessage", one_wide_string},
        {"nvdaController_speakText", one_wide_string},
    };
    static constexpr OutputSettings settings{.name = "NVDA",
                                             .lib32 = "nvdaControllerClient32.dll",
                                             .lib64 = "nvdaControllerClient64.dll",
                                             .argtypes = argtypes,
                                             .has_speak = true,
                                             .has_braille = true};

    // The client library's loader error passes unchanged when it cannot be loaded.
    NVDA();

    // Whether the controller answers that NVDA runs; false on any failure of the query.
    bool is_active() override;
    // Library failures pass to the caller.
    void braille(std::string_view text, const Options& options = {}) override;
    // Cancels speech in progress first when `interrupt` is set; a failed cancel drops the text.
    void speak(std::string_view text, const Options& options = {}) override;
    void silence();
};

}  // namespace speech_output::outputs
