#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include "brenvik/battery_monitor.h"
#include "brenvik/monitor_services.h"
#include "brenvik/power_status.h"
#include "hotkeys/wx_handler.h"

namespace brenvik {

// What the main window hands on to its checks and actions, and the "keys.ini" store it
// reads its two hot keys from. All must outlive the window.
struct MainWindowServices {
    PowerStatusReader& power_status;
    SoundPlayer& sounds;
    SpeechOutput& speech;
    SettingsStore& options;  // "opts.ini"
    SettingsStore& keys;     // "keys.ini"
};

// The hidden main window: it owns the two system-wide hot keys and the two one-second
// timers, and forwards every tick and press to the BatteryMonitor, each inside
// common::run_guarded so that no failure leaves a toolkit handler. Never shown.
class Brenvik : public wxFrame, public MainWindowActions {
public:
    static constexpr int timer_interval_ms = 1000;

    // Queues the hot-key registrations of "toggle_charge_monitor" and "quit" (they happen once
    // the event loop runs) and starts both timers.
    explicit Brenvik(MainWindowServices services);

    void togglemon();
    void quit();
    void check_charger_status(wxTimerEvent& event);
    void check_battery_status(wxTimerEvent& event);

    void stop_monitor_timer() override;
    void stop_charger_timer() override;
    // wxApp::ExitMainLoop: the loop ends once the running handler returns; the window stays.
    void exit_main_loop() override;

    hotkeys::WXHotkeyHandler& hndlr() { return hndlr_; }
    wxTimer& monitor_timer() { return monitor_timer_; }
    wxTimer& charger_timer() { return charger_timer_; }
    const BatteryMonitor& monitor() const { return monitor_; }

private:
    hotkeys::WXHotkeyHandler hndlr_;
    wxTimer monitor_timer_;
    wxTimer charger_timer_;
    BatteryMonitor monitor_;
};

}  // namespace brenvik
