/*
 * Builds a frame around a BatteryMonitor and turns toolkit events into calls on it. Timer ticks
 * and hot keys enter through four guarded handlers. When the monitor quits, it calls back through
 * MainWindowActions to stop both timers and end the loop.
 */
#include "brenvik/main_window.h"

#include <wx/app.h>

#include "common/run_guarded.h"

namespace brenvik {
namespace {

// Each timer's tick is bound by its own id, so neither handler ever sees the other's ticks.
constexpr int monitor_timer_id = wxID_HIGHEST + 1;
constexpr int charger_timer_id = wxID_HIGHEST + 2;

constexpr char toggle_key_option[] = "toggle_charge_monitor";
constexpr char quit_key_option[] = "quit";

MonitorServices monitor_services(const MainWindowServices& services, MainWindowActions& window) {
    return {services.power_status, services.sounds, services.speech, services.options, window};
}

}  // namespace

// The monitor receives *this while the window is still being built, which works because its
// constructor only stores the reference. It is declared after the timers, so they exist before it
// does.
Brenvik::Brenvik(MainWindowServices services)
    : wxFrame(nullptr, wxID_ANY, "Brenvik", wxDefaultPosition, wxSize(800, 600)),
      hndlr_(this),
      monitor_timer_(this, monitor_timer_id),
      charger_timer_(this, charger_timer_id),
      monitor_(monitor_services(services, *this)) {
    // If reading a key throws, the exception leaves the constructor before either timer has
    // started, and start-up reports it.
    hndlr_.register_key(services.keys.get(toggle_key_option),
                        hotkeys::Action::method(*this, &Brenvik::togglemon, "togglemon"));
    hndlr_.register_key(services.keys.get(quit_key_option), hotkeys::Action::method(*this, &Brenvik::quit, "quit"));

    Bind(wxEVT_TIMER, &Brenvik::check_battery_status, this, monitor_timer_id);
    // The first tick comes a full interval after Start, not at once.
    monitor_timer_.Start(timer_interval_ms, wxTIMER_CONTINUOUS);
    Bind(wxEVT_TIMER, &Brenvik::check_charger_status, this, charger_timer_id);
    charger_timer_.Start(timer_interval_ms, wxTIMER_CONTINUOUS);
}

void Brenvik::togglemon() {
    common::run_guarded("togglemon", [this] { monitor_.togglemon(); });
}

// The monitor already guards its exit sound; this guard covers the steps after it.
void Brenvik::quit() {
    common::run_guarded("quit", [this] { monitor_.quit(); });
}

void Brenvik::check_charger_status(wxTimerEvent&) {
    common::run_guarded("check_charger_status", [this] { monitor_.check_charger_status(); });
}

void Brenvik::check_battery_status(wxTimerEvent&) {
    common::run_guarded("check_battery_status", [this] { monitor_.check_battery_status(); });
}

void Brenvik::stop_monitor_timer() {
    monitor_timer_.Stop();
}

void Brenvik::stop_charger_timer() {
    charger_timer_.Stop();
}

void Brenvik::exit_main_loop() {
    wxTheApp->ExitMainLoop();
}

}  // namespace brenvik
