/*
 * Starts wx once and runs short event loops for tests. start_wx() has to come first, as the loops
 * need the application object and a started GUI.
 */
#include "support/wx_test_app.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <stdexcept>

#include "common/wx_log.h"

void start_wx() {
    static const bool started = [] {
        static int argc = 1;
        static char name[] = "brenvik_tests";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        if (!wxEntryStart(argc, argv)) {
            throw std::runtime_error("wx could not start (no display?)");
        }
        common::send_wx_log_to_stderr();
        return true;
    }();
    (void)started;
}

void run_queued_calls() {
    wxGUIEventLoop loop;
    // Queued behind the calls already waiting, so the loop ends only after those have run.
    wxTheApp->CallAfter([&loop] { loop.Exit(); });
    loop.Run();
}

bool run_event_loop_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    if (done()) {
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    wxGUIEventLoop loop;
    wxTimer timer;
    // The timer wakes the loop every 10 ms, so the condition and the deadline are looked at even
    // when no other event arrives.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done() || std::chrono::steady_clock::now() >= deadline) {
            loop.Exit();
        }
    });
    timer.Start(10);
    loop.Run();
    timer.Stop();
    return done();
}
