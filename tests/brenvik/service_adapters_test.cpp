#include "brenvik/service_adapters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "brenvik/battery_monitor.h"
#include "brenvik/recording_services.h"

namespace {

using testing::ElementsAre;

// Shaped like the settings store and the automatic speech output that start-up wires in.
struct LineStore {
    std::map<std::string, std::string> values;
    std::string get(const std::string& key, const std::string& fallback = "") const {
        const auto found = values.find(key);
        return found == values.end() ? fallback : found->second;
    }
    bool setsave(const std::string& key, const std::string& value) {
        values[key] = value;
        return true;
    }
};

struct AutoSpeech {
    std::vector<std::string> spoken;
    void output(const std::string& text) { spoken.push_back(text); }
};

TEST(ServiceAdapters, CarryTheMonitorsCallsToTheWrappedComponents) {
    LineStore store{{{"charge_monitor", "on"}}};
    AutoSpeech auto_speech;
    std::vector<std::string> played;
    brenvik::SettingsStoreAdapter options(store);
    brenvik::SpeechOutputAdapter speech(auto_speech);
    brenvik::SoundPlayerFunction sounds([&played](const std::string& sound, bool block) {
        played.push_back(sound + (block ? " to its end" : ""));
    });
    brenvik_test::Journal journal;
    brenvik_test::SettablePowerStatus power;
    brenvik_test::RecordingWindow window(journal);
    brenvik::BatteryMonitor monitor({power, sounds, speech, options, window});

    power.now = brenvik::BatteryReading{75, true};
    monitor.check_battery_status();
    monitor.togglemon();
    monitor.quit();

    EXPECT_EQ(store.values.at("charge_monitor"), "off");
    EXPECT_THAT(auto_speech.spoken, ElementsAre("Battery 3 quarters charged.", "Charge monitor disabled."));
    EXPECT_THAT(played, ElementsAre("nearfullcharge.wav", "exit.wav to its end"));
    EXPECT_THAT(journal, ElementsAre("stop monitor_timer", "stop charger_timer", "exit main loop"));
}

}  // namespace
