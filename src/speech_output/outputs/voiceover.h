#pragma once

#include <memory>
#include <string_view>

#include "speech_output/outputs/base.h"
#include "speech_output/outputs/scripting_bridge.h"

namespace speech_output::outputs {

// Hands text to Apple's VoiceOver through the scripting bridge. There is no inactive instance:
// when the bridge or the handle cannot be had, construction fails with that error (not an
// OutputError, so the automatic output fails with it).
class VoiceOver : public Output {
public:
    static constexpr OutputSettings settings{.name = "VoiceOver", .has_speak = true};

    VoiceOver();

    // Asks VoiceOver every time. ScriptingCommandError passes through.
    bool is_active() override;
    // Sends `text` as it stands; `interrupt` is ignored, nothing is silenced first.
    void speak(std::string_view text, const Options& options = {}) override;
    // Sends the empty text.
    void silence();

private:
    std::shared_ptr<ScriptingBridge> bridge_;
    std::unique_ptr<ApplicationHandle> app;
};

}  // namespace speech_output::outputs
