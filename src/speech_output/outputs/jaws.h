#pragma once

#include <memory>
#include <string_view>

#include "native_libs/automation.h"
#include "speech_output/outputs/base.h"

namespace speech_output::outputs {

// Supports the Jaws for Windows screen reader.
// Drives JAWS through its automation object ("FreedomSci.JawsApi", else "jfwapi"). Failures of
// the object after construction throw native_libs::com_error.
class Jaws : public Output {
public:
    static constexpr OutputSettings settings{.name = "jaws", .has_speak = true, .has_braille = true};

    // Starts the automation object through the COM retry. When it cannot be started (com_error,
    // or an object without type information): OutputError without a message. Other failures pass
    // unchanged.
    Jaws();

    // Hands the text to JAWS's BrailleString, with every '"' made a '\'' so that it cannot end
    // the quoted argument early.
    void braille(std::string_view text, const Options& options = {}) override;
    // Six blanks go before the text. `interrupt` is handed to JAWS as it is; nothing is
    // silenced here.
    void speak(std::string_view text, const Options& options = {}) override;
    // JAWS answers an empty SayString with true while it runs; failing that, its main window
    // ("JFWUI2" titled "JAWS") tells. False without window functions and on every failure.
    bool is_active() override;

    const std::shared_ptr<native_libs::AutomationObject>& object() const noexcept { return object_; }

private:
    std::shared_ptr<native_libs::AutomationObject> object_;
};

}  // namespace speech_output::outputs
