// A hidden frame whose repeating timer ends the event loop after a few ticks: the toolkit
// starts, timers fire while nothing is shown, and the loop ends when asked.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <chrono>

namespace {

// The test expects exactly this count, and its lower bound on the elapsed time comes from this and
// the interval below.
constexpr int ticks_before_exit = 3;
constexpr int tick_ms = 50;

class TickingFrame : public wxFrame {
public:
    TickingFrame() : wxFrame(nullptr, wxID_ANY, "Brenvik", wxDefaultPosition, wxSize(800, 600)), timer_(this) {
        // The base class and timer_ are built before the constructor body runs, so the timer's id
        // is already valid here.
        Bind(wxEVT_TIMER, &TickingFrame::on_tick, this, timer_.GetId());
        timer_.Start(tick_ms);
    }

    int ticks = 0;

private:
    void on_tick(wxTimerEvent&) {
        if (++ticks == ticks_before_exit) {
            // Stopping the timer before leaving the loop keeps a late tick from raising the count
            // past 3.
            timer_.Stop();
            wxTheApp->ExitMainLoop();
        }
    }

    wxTimer timer_;
};

class SmokeApp : public wxApp {
public:
    bool OnInit() override {
        frame = new TickingFrame;
        return true;
    }
    TickingFrame* frame = nullptr;
};

TEST(HiddenFrameTimer, TimerTicksEndTheEventLoopWhileTheFrameStaysHidden) {
    auto* app = new SmokeApp;
    // The instance must be set before wxEntryStart, which initialises the application object it
    // finds.
    wxApp::SetInstance(app);
    int argc = 1;
    char name[] = "smoke";
    char* argv[] = {name, nullptr};
    ASSERT_TRUE(wxEntryStart(argc, argv)) << "the toolkit did not start (is there an X display?)";
    ASSERT_TRUE(app->CallOnInit());

    const auto started = std::chrono::steady_clock::now();
    app->OnRun();
    const auto elapsed = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(app->frame->ticks, ticks_before_exit);
    EXPECT_FALSE(app->frame->IsShown());
    EXPECT_EQ(app->frame->GetTitle(), "Brenvik");
    // Half a tick of slack allows for timers that fire slightly early: 50 * 3 - 25 gives at least
    // 125 ms.
    EXPECT_GE(elapsed, std::chrono::milliseconds(tick_ms * ticks_before_exit - tick_ms / 2));
    app->frame->Destroy();
    // This deletes the app object, so app->frame has to be read before it.
    wxEntryCleanup();
}

}  // namespace
