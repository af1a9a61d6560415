#pragma once

#include <string_view>

#include "speech_output/outputs/base.h"

namespace speech_output::outputs {

// Supports The ZDSR screen reader
// Speaks through ZDSR's client library, which must be initialised once before any other call;
// that happens at the first call that needs the library.
class ZDSR : public Output {
    // Keyed "speak" while the export is "Speak": it declares nothing, so every export takes its
    // arguments by the default rules.
    static constexpr ArgType speak_parameters[] = {ArgType::wide_string};
    static constexpr ArgTypesEntry declared_parameters[] = {{"speak", speak_parameters}};

public:
    static constexpr OutputSettings settings{.name = "ZDSR",
                                             .lib32 = "ZDSRAPI.dll",
                                             .lib64 = "ZDSRAPI_x64.dll",
                                             .argtypes = declared_parameters,
                                             .has_speak = true};

    ZDSR();

    // Initialises the library; only a call that returns marks it initialised, whatever its
    // result. Failures pass through and the next call tries again.
    void load();
    bool is_loaded() const noexcept { return is_loaded_; }

    // Whether ZDSR runs, initialising first when needed; any failure answers false.
    bool is_active() override;
    // Hands `text` and `interrupt` to the library, initialising first when needed; failures pass
    // through.
    void speak(std::string_view text, const Options& options = {}) override;
    void silence();

private:
    bool is_loaded_ = false;
};

}  // namespace speech_output::outputs
