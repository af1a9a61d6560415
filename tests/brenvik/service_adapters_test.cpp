/*
 * Drives a real BatteryMonitor through SpeechOutputAdapter and SoundPlayerFunction, and checks
 * that sentences, sound names and the block flag reach the wrapped object and lambda unchanged.
 */
#include "brenvik/service_adapters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brenvik/battery_monitor.h"
#include "brenvik/recording_services.h"

namespace brenvik_test {
namespace {

using testing::ElementsAre;

// Shaped like the automatic speech output that start-up wires in.
struct AutoSpeech {
    std::vector<std::string> spoken;
    void output(const std::string& text) { spoken.push_back(text); }
};

TEST(ServiceAdapters, CarryTheMonitorsCallsToTheWrappedComponents) {
    // Settings record into a journal of their own, so a saved option cannot turn up in the journal
    // that is compared exactly at the end.
    Journal saved;
    MemorySettings options(saved);
    options.values["charge_monitor"] = "on";
    AutoSpeech auto_speech;
    std::vector<std::string> played;
    brenvik::SpeechOutputAdapter speech(auto_speech);
    brenvik::SoundPlayerFunction sounds([&played](const std::string& sound, bool block) {
        played.push_back(sound + (block ? " to its end" : ""));
    });
    Journal journal;
    SettablePowerStatus power;
    RecordingWindow window(journal);
    brenvik::BatteryMonitor monitor({power, sounds, speech, options, window});

    // With charge_monitor "on", 75 percent on mains gives the three-quarters sentence and sound,
    // the toggle then announces "disabled", and quit plays its sound with block set, hence "to its
    // end".
    power.now = brenvik::BatteryReading{75, true};
    monitor.check_battery_status();
    monitor.togglemon();
    monitor.quit();

    EXPECT_THAT(auto_speech.spoken, ElementsAre("Battery 3 quarters charged.", "Charge monitor disabled."));
    EXPECT_THAT(played, ElementsAre("nearfullcharge.wav", "exit.wav to its end"));
    EXPECT_THAT(journal, ElementsAre("stop monitor_timer", "stop charger_timer", "exit main loop"));
}

}  // namespace
}  // namespace brenvik_test
