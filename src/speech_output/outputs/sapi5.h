#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native_libs/automation.h"
#include "speech_output/outputs/base.h"

namespace speech_output::outputs {

// Supports the microsoft speech API version 5.
// Speaks through the SAPI 5 voice object "SAPI.SPVoice"; the system's own synthesizer, asked
// after every screen reader. Engine failures after construction throw native_libs::com_error.
class SAPI5 : public Output {
public:
    static constexpr OutputSettings settings{
        .name = "sapi5", .priority = 101, .system_output = true, .has_speak = true};
    // Declared for callers that offer settings; nothing here clamps or refuses against them.
    static constexpr bool has_volume = true;
    static constexpr bool has_rate = true;
    static constexpr bool has_pitch = true;
    static constexpr int min_pitch = -10;
    static constexpr int max_pitch = 10;
    static constexpr int min_rate = -10;
    static constexpr int max_rate = 10;
    static constexpr int min_volume = 0;
    static constexpr int max_volume = 100;

    // SpeechVoiceSpeakFlags.
    static constexpr int SVSFDefault = 0;
    static constexpr int SVSFlagsAsync = 1;
    static constexpr int SVSFPurgeBeforeSpeak = 2;
    static constexpr int SVSFIsFilename = 4;
    static constexpr int SVSFIsXML = 8;
    static constexpr int SVSFIsNotXML = 16;
    static constexpr int SVSFPersistXML = 32;

    // Voices in the engine's order; a description met twice keeps its first place and takes
    // the later voice.
    using VoiceTable = std::vector<std::pair<std::string, std::shared_ptr<native_libs::AutomationObject>>>;

    // Starts the voice object through the COM retry and reads the installed voices. When the
    // object cannot be started or the voices cannot be read (com_error, or an object without
    // type information): OutputError without a message. Other failures pass unchanged.
    SAPI5();

    VoiceTable _available_voices();
    std::vector<std::string> list_voices() const;
    std::string get_voice();
    // common::KeyError naming the value when no installed voice has that description.
    void set_voice(std::string_view value);
    double get_pitch() const;
    // Kept here and sent with each text as markup; the engine is not told. OutputError for a
    // value that no whole number stands for (NaN, infinite, beyond the range of 64 bits).
    void set_pitch(double value);
    int get_rate();
    void set_rate(int value);
    int get_volume();
    void set_volume(int value);

    // Speaks `text` (with markup characters escaped) at the current pitch, returning at once.
    void speak(std::string_view text, const Options& options = {}) override;
    // Drops what is being spoken and what is queued.
    void silence();
    bool is_active() override;

    const std::shared_ptr<native_libs::AutomationObject>& object() const noexcept { return object_; }

private:
    std::shared_ptr<native_libs::AutomationObject> object_;
    VoiceTable _voices;
    double _pitch = 0;
};

}  // namespace speech_output::outputs
