#pragma once

#include <optional>

#include "brenvik/monitor_services.h"
#include "brenvik/power_status.h"

namespace brenvik {

// Spoken by the charger check, and by start-up, when the system has no battery.
inline constexpr char no_battery_sentence[] = "No system battery detected. Exiting program.";
// The key of "opts.ini" that switches the charge monitor: exactly "off" silences it.
inline constexpr char charge_monitor_key[] = "charge_monitor";

// Everything the checks and actions talk to; all must outlive the monitor.
struct MonitorServices {
    PowerStatusReader& power_status;
    SoundPlayer& sounds;
    SpeechOutput& speech;
    SettingsStore& options;  // the "opts.ini" store
    MainWindowActions& window;
};

// The battery monitor's checks and hot-key actions, without the window toolkit: the main
// window forwards each timer tick and each hot-key press here, inside common::run_guarded.
// No check catches a failure: a failing service leaves it at that step with nothing
// remembered, so the next tick tries again. Only quit goes on past a failing "exit.wav".
class BatteryMonitor {
public:
    explicit BatteryMonitor(MonitorServices services);

    // Charger timer, every second: cue "plugin.wav"/"plugout.wav" on a change of the mains
    // state (the first reading is one); with no battery, the no-battery sentence, then quit().
    void check_charger_status();
    // Monitor timer, every second, unless charge_monitor is exactly "off": a new level landing
    // on 25, 50, 75 or 100 percent plays its cue and speaks its sentence.
    void check_battery_status();
    // Hot key: turns charge_monitor "on" into "off" and "off" into "on", saves, then speaks the
    // new state; any other value (a missing key included) is left alone and nothing is said.
    void togglemon();
    // Hot key, and the charger check's way out: plays "exit.wav" to its end (a failure is
    // reported on stderr and passed over), stops both timers and ends the event loop.
    void quit();

    // Empty until the first check that reads one.
    std::optional<int> last_battery_level() const;
    std::optional<bool> last_charger_status() const;

private:
    MonitorServices services_;
    std::optional<int> last_battery_level_;
    std::optional<bool> last_charger_status_;
};

}  // namespace brenvik
