#include "brenvik/battery_monitor.h"

#include <string>

#include "common/run_guarded.h"

namespace brenvik {
namespace {

struct ChargeMark {
    int percent;
    const char* sound;
    const char* sentence;
};

constexpr ChargeMark charge_marks[] = {
    {25, "quartercharge.wav", "Battery a quarter charged."},
    {50, "halfcharge.wav", "Battery half charged."},
    {75, "nearfullcharge.wav", "Battery 3 quarters charged."},
    {100, "fullcharge.wav", "Battery fully charged!"},
};

const ChargeMark* charge_mark_at(int percent) {
    for (const ChargeMark& mark : charge_marks) {
        if (mark.percent == percent) {
            return &mark;
        }
    }
    return nullptr;
}

}  // namespace

BatteryMonitor::BatteryMonitor(MonitorServices services) : services_(services) {}

void BatteryMonitor::check_charger_status() {
    const PowerStatus status = services_.power_status.read_power_status();
    if (!status) {
        services_.speech.output(no_battery_sentence);
        quit();
        return;
    }
    const bool mains_connected = status->mains_connected;
    if (last_charger_status_ != mains_connected) {
        services_.sounds.play_sound(mains_connected ? "plugin.wav" : "plugout.wav", false);
        // Only once the cue has started, so a failed cue is tried again next tick.
        last_charger_status_ = mains_connected;
    }
}

void BatteryMonitor::check_battery_status() {
    if (services_.options.get(charge_monitor_key) == "off") {
        return;
    }
    const PowerStatus status = services_.power_status.read_power_status();
    if (!status) {
        // The charger check speaks for this case.
        return;
    }
    const int level = status->charge_percent;
    if (last_battery_level_ == level) {
        return;
    }
    if (const ChargeMark* mark = charge_mark_at(level)) {
        services_.sounds.play_sound(mark->sound, false);
        services_.speech.output(mark->sentence);
    }
    // Only after the announcement, so a failed one is repeated next tick.
    last_battery_level_ = level;
}

void BatteryMonitor::togglemon() {
    const std::string state = services_.options.get(charge_monitor_key);
    if (state == "on") {
        services_.options.setsave(charge_monitor_key, "off");
        services_.speech.output("Charge monitor disabled.");
    } else if (state == "off") {
        services_.options.setsave(charge_monitor_key, "on");
        services_.speech.output("Charge monitor enabled.");
    }
}

void BatteryMonitor::quit() {
    // A missing or broken "exit.wav" must not keep the program from ending: without this the
    // quit key would do nothing, and with the battery gone the no-battery sentence would
    // repeat every second for ever.
    common::run_guarded("quit", [this] { services_.sounds.play_sound("exit.wav", true); });
    services_.window.stop_monitor_timer();
    services_.window.stop_charger_timer();
    services_.window.exit_main_loop();
}

std::optional<int> BatteryMonitor::last_battery_level() const {
    return last_battery_level_;
}

std::optional<bool> BatteryMonitor::last_charger_status() const {
    return last_charger_status_;
}

}  // namespace brenvik
