#pragma once

#include <memory>
#include <string_view>

#include "native_libs/automation.h"
#include "speech_output/outputs/base.h"

namespace speech_output::outputs {

// Speech output supporting the WindowEyes screen reader.
// Speaks through the speech object "gwspeak.speak"; sends no braille. Failures of the object
// after construction throw native_libs::com_error.
class WindowEyes : public Output {
public:
    static constexpr OutputSettings settings{.name = "Window-Eyes", .has_speak = true};

    // Starts the speech object through the COM retry. When it cannot be started (com_error, or
    // an object without type information): OutputError without a message. Other failures pass
    // unchanged.
    WindowEyes();

    // With `interrupt`, silences first; a failing Silence leaves the text unspoken.
    void speak(std::string_view text, const Options& options = {}) override;
    void silence();
    // Only the external-control window ("GWMExternalControl" titled "External Control") tells;
    // the speech object is not asked. False without window functions and on every failure.
    bool is_active() override;

    const std::shared_ptr<native_libs::AutomationObject>& object() const noexcept { return object_; }

private:
    std::shared_ptr<native_libs::AutomationObject> object_;
};

}  // namespace speech_output::outputs
