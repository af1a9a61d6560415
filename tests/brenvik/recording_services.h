#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "brenvik/monitor_services.h"
#include "brenvik/power_status.h"
#include "common/error.h"

// Services for the battery monitor that write what they are asked into one shared journal,
// so a test sees the order of sounds, sentences, saves and window actions.
namespace brenvik_test {

using Journal = std::vector<std::string>;

class InjectedFailure : public common::Error {
public:
    using Error::Error;
};

// Answers whatever the test has set; counts the questions.
class SettablePowerStatus : public brenvik::PowerStatusReader {
public:
    brenvik::PowerStatus now;
    int reads = 0;

    brenvik::PowerStatus read_power_status() override {
        ++reads;
        return now;
    }
};

class RecordingSounds : public brenvik::SoundPlayer {
public:
    explicit RecordingSounds(Journal& journal) : journal_(journal) {}
    std::set<std::string> failing;  // names that throw instead of playing

    void play_sound(const std::string& sound, bool block) override {
        if (failing.count(sound) != 0) {
            journal_.push_back("failed " + sound);
            throw InjectedFailure("Cannot play " + sound);
        }
        journal_.push_back("play " + sound + (block ? " to its end" : ""));
    }

private:
    Journal& journal_;
};

class RecordingSpeech : public brenvik::SpeechOutput {
public:
    explicit RecordingSpeech(Journal& journal) : journal_(journal) {}
    bool failing = false;

    void output(const std::string& text) override {
        if (failing) {
            journal_.push_back("failed to say " + text);
            throw InjectedFailure("Cannot speak");
        }
        journal_.push_back("say " + text);
    }

private:
    Journal& journal_;
};

// A store in memory; like the real one, a failed save keeps the new value.
class MemorySettings : public brenvik::SettingsStore {
public:
    explicit MemorySettings(Journal& journal) : journal_(journal) {}
    std::map<std::string, std::string> values;
    bool saving_fails = false;

    std::string get(const std::string& key) override {
        const auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    }
    void setsave(const std::string& key, const std::string& value) override {
        values[key] = value;
        if (saving_fails) {
            journal_.push_back("failed to save " + key + "=" + value);
            throw InjectedFailure("Cannot save");
        }
        journal_.push_back("save " + key + "=" + value);
    }

private:
    Journal& journal_;
};

class RecordingWindow : public brenvik::MainWindowActions {
public:
    explicit RecordingWindow(Journal& journal) : journal_(journal) {}

    void stop_monitor_timer() override { journal_.push_back("stop monitor_timer"); }
    void stop_charger_timer() override { journal_.push_back("stop charger_timer"); }
    void exit_main_loop() override { journal_.push_back("exit main loop"); }

private:
    Journal& journal_;
};

// The services a monitor or window under test stands on, each recording into one journal.
struct RecordingServices {
    Journal journal;
    SettablePowerStatus power;
    RecordingSounds sounds{journal};
    RecordingSpeech speech{journal};
    MemorySettings options{journal};
};

}  // namespace brenvik_test
