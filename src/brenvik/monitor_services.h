#pragma once

#include <string>

// What the battery monitor's checks and actions need of the world besides the power status
// (power_status.h). Start-up wires the real components in through service_adapters.h and
// line_settings_store.h; the main window implements MainWindowActions itself. Each failure a service throws leaves the
// check or action that called it at that step.

namespace brenvik {

// The sound player: plays a file of the working folder by name.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // block: wait until the sound has ended; otherwise return once it has started.
    virtual void play_sound(const std::string& sound, bool block) = 0;
};

// The automatic speech output: hands a sentence to the running screen reader, if any.
class SpeechOutput {
public:
    virtual ~SpeechOutput() = default;
    virtual void output(const std::string& text) = 0;
};

// The option-per-line settings store of "opts.ini".
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Empty text for a missing key.
    virtual std::string get(const std::string& key) = 0;
    // Holds the value in memory, then rewrites the whole file; when the rewrite throws, the
    // value stays in memory.
    virtual void setsave(const std::string& key, const std::string& value) = 0;
};

// What quit asks of the hidden main window, which owns both timers and the event loop.
class MainWindowActions {
public:
    virtual ~MainWindowActions() = default;
    virtual void stop_monitor_timer() = 0;
    virtual void stop_charger_timer() = 0;
    // Asks the toolkit to end its event loop once the running handler returns.
    virtual void exit_main_loop() = 0;
};

}  // namespace brenvik
