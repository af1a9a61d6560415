// The hidden main window on a real wx event loop, forwarding to recording services.
#include "brenvik/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/app.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "brenvik/recording_services.h"
#include "hotkeys/system_hotkeys.h"
#include "support/captured_stream.h"
#include "support/wx_test_app.h"

namespace brenvik_test {
namespace {

using brenvik::BatteryReading;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class MainWindowTest : public testing::Test, protected RecordingServices {
protected:
    static void SetUpTestSuite() { start_wx(); }

    MainWindowTest() {
        options.values["charge_monitor"] = "on";
        keys.values = {{"toggle_charge_monitor", "shift+win+c"}, {"quit", "shift+win+q"}};
        power.now = BatteryReading{50, true};
        window = new brenvik::Brenvik({power, sounds, speech, options, keys});
        journal.clear();
    }
    ~MainWindowTest() override { window->Destroy(); }

    // Delivers a press of a registered hot key to the window as the system would.
    void press(const std::string& key) {
        wxKeyEvent event(hotkeys::hotkey_event_type());
        event.SetId(window->hndlr().key_ids().at(key));
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }

    MemorySettings keys{journal};
    brenvik::Brenvik* window = nullptr;
};

TEST_F(MainWindowTest, IsAHiddenFrameWithBothTimersRunningEverySecondAndNothingRemembered) {
    EXPECT_EQ(window->GetTitle(), "Brenvik");
    EXPECT_EQ(window->GetSize(), wxSize(800, 600));
    EXPECT_FALSE(window->IsShown());
    for (wxTimer* timer : {&window->monitor_timer(), &window->charger_timer()}) {
        EXPECT_TRUE(timer->IsRunning());
        EXPECT_EQ(timer->GetInterval(), 1000);
        EXPECT_FALSE(timer->IsOneShot());
    }
    EXPECT_NE(window->monitor_timer().GetId(), window->charger_timer().GetId());
    EXPECT_EQ(power.reads, 0);
    EXPECT_EQ(window->monitor().last_battery_level(), std::nullopt);
    EXPECT_EQ(window->monitor().last_charger_status(), std::nullopt);
    // Queued, not yet registered: that happens once the event loop runs.
    EXPECT_THAT(window->hndlr().active_keys(), IsEmpty());
}

TEST_F(MainWindowTest, EachTimersTickReachesOnlyItsOwnCheck) {
    window->charger_timer().Notify();
    EXPECT_THAT(journal, ElementsAre("play plugin.wav"));
    journal.clear();
    window->monitor_timer().Notify();
    EXPECT_THAT(journal, ElementsAre("play halfcharge.wav", "say Battery half charged."));
    EXPECT_EQ(window->monitor().last_battery_level(), 50);
    EXPECT_EQ(window->monitor().last_charger_status(), true);
}

// The timers tick each second; the wait is long only so that a loaded machine cannot fail it.
TEST_F(MainWindowTest, TheEventLoopFiresBothChecksWhileTheWindowStaysHidden) {
    const auto logged = [this](const std::string& entry) {
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    };
    ASSERT_TRUE(run_event_loop_until([&] { return logged("play plugin.wav") && logged("say Battery half charged."); },
                                     std::chrono::seconds(30)))
        << testing::PrintToString(journal);
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(window->monitor().last_battery_level(), 50);
    EXPECT_EQ(window->monitor().last_charger_status(), true);
}

TEST_F(MainWindowTest, AFailingTickIsReportedOnStderrAndTheNextTickTriesAgain) {
    sounds.failing = {"plugin.wav"};
    test_support::CapturedStream captured_stderr(test_support::StandardStream::error);
    window->charger_timer().Notify();
    EXPECT_THAT(captured_stderr.text(), HasSubstr("Cannot play plugin.wav"));
    EXPECT_EQ(window->monitor().last_charger_status(), std::nullopt);

    sounds.failing.clear();
    window->charger_timer().Notify();
    EXPECT_THAT(journal, ElementsAre("failed plugin.wav", "play plugin.wav"));
}

TEST_F(MainWindowTest, HotKeysOfKeysIniRunTheToggleAndQuitWhichStopsTheTimersAndEndsTheLoop) {
    // The first thing the loop does is register the queued hot keys; this call comes after.
    wxTheApp->CallAfter([this] {
        press("shift+win+c");
        press("shift+win+q");
    });
    wxTheApp->MainLoop();

    EXPECT_THAT(journal, ElementsAre("save charge_monitor=off", "say Charge monitor disabled.",
                                     "play exit.wav to its end"));
    EXPECT_FALSE(window->monitor_timer().IsRunning());
    EXPECT_FALSE(window->charger_timer().IsRunning());
    // Quit ends the loop but leaves the window to the process's end.
    EXPECT_FALSE(window->IsBeingDeleted());
}

}  // namespace
}  // namespace brenvik_test
