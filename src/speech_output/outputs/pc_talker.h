#pragma once

#include <string_view>

#include "speech_output/outputs/base.h"

namespace speech_output::outputs {

// Supports the PC Talker screen reader.
// Speaks through PC Talker's client library, the one library here called with the C convention;
// the reader takes its text in code page 932.
class PCTalker : public Output {
    static constexpr ArgType read_parameters[] = {ArgType::byte_string, ArgType::int32, ArgType::int32};
    static constexpr ArgTypesEntry declared_parameters[] = {{"PCTKPRead", read_parameters}};

public:
    static constexpr OutputSettings settings{.name = "PC Talker",
                                             .lib32 = "pctkusr.dll",
                                             .lib64 = "pctkusr64.dll",
                                             .argtypes = declared_parameters,
                                             .cdll = true,
                                             .has_speak = true};

    PCTalker();

    // Whether PC Talker runs. Unlike the other readers' checks, a failing library call passes
    // through.
    bool is_active() override;
    // Sends `text` in code page 932 (a '?' for each character without a code) without asking
    // is_active; stops the speech first when `interrupt` is set. Library failures pass through.
    void speak(std::string_view text, const Options& options = {}) override;
    void silence();
};

}  // namespace speech_output::outputs
