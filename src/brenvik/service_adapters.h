#pragma once

#include <functional>
#include <string>
#include <utility>

#include "brenvik/monitor_services.h"

// Puts the speech output and the sound player behind the monitor's services, without this
// library depending on them (the settings go through line_settings_store.h). Start-up wires:
//   SpeechOutputAdapter speech(out);            // speech_output's Auto
//   SoundPlayerFunction sounds([](const std::string& sound, bool block) { play_sound::play_sound(sound, block); });

namespace brenvik {

// Any speech output with output(text).
template <class Speech>
class SpeechOutputAdapter : public SpeechOutput {
public:
    explicit SpeechOutputAdapter(Speech& speech) : speech_(speech) {}
    void output(const std::string& text) override { speech_.output(text); }

private:
    Speech& speech_;
};

// A free play function: play_sound(sound, block).
class SoundPlayerFunction : public SoundPlayer {
public:
    using Play = std::function<void(const std::string& sound, bool block)>;
    explicit SoundPlayerFunction(Play play) : play_(std::move(play)) {}
    void play_sound(const std::string& sound, bool block) override { play_(sound, block); }

private:
    Play play_;
};

}  // namespace brenvik
