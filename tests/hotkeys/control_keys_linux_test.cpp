/*
 * Presses real keys on a shown frame under X11 and checks which registered actions run, and in
 * what order. SetUp shows the frame, gives it the X input focus, and only then creates the
 * handler, waiting at each stage because the event loop has to process the change. The actions
 * append their names to one list, which the test waits on and then compares. Without a display or
 * xdotool the tests are skipped.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "hotkeys/wx_handler.h"
#include "support/wx_test_app.h"

namespace hotkeys_test {
namespace {

using namespace std::chrono_literals;
using hotkeys::Action;
using hotkeys::WXControlHotkeyHandler;

bool xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments).c_str()) == 0;
}

// Gives 0 while the widget has no GDK window yet, which viewable() takes as not ready.
Window x_window_of(wxWindow& frame) {
    GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(frame.GetHandle()));
    return window != nullptr ? gdk_x11_window_get_xid(window) : 0;
}

// Real keys pressed with xdotool (XTEST) on a shown frame that holds the X input focus.
class ControlKeysX11Test : public testing::Test {
protected:
    static void SetUpTestSuite() { start_wx(); }

    void SetUp() override {
        // The display is opened by the member's initializer, before SetUp runs, so null here means
        // that no X server could be reached.
        if (other == nullptr) {
            GTEST_SKIP() << "no X display";
        }
        if (std::system("xdotool version >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "xdotool is not installed";
        }
        window = new wxFrame(nullptr, wxID_ANY, "key capture");
        auto* first = new wxButton(window, wxID_ANY, "first");
        window->Show();
        // No window manager here to hand the focus over, so the test gives it to the frame.
        ASSERT_TRUE(run_event_loop_until([&] { return viewable(); }, 5s)) << "the frame was never mapped";
        // The X server refuses the focus for a window that is not viewable with a BadMatch error,
        // so the wait above has to come first.
        XSetInputFocus(other, x_window_of(*window), RevertToParent, CurrentTime);
        // Waits until the server has handled the focus request, which would otherwise sit in this
        // connection's output buffer.
        XSync(other, False);
        first->SetFocus();
        ASSERT_TRUE(run_event_loop_until([&] { return wxWindow::FindFocus() == first; }, 5s));

        control = new WXControlHotkeyHandler(window);
        ASSERT_TRUE(run_event_loop_until([&] { return wxWindow::FindFocus() == control; }, 5s))
            << "the control did not take the focus";
    }

    bool viewable() {
        const Window x_window = x_window_of(*window);
        XWindowAttributes attributes{};
        return x_window != 0 && XGetWindowAttributes(other, x_window, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }

    void TearDown() override {
        // Runs after a skipped SetUp as well, when window is still null and the delete does
        // nothing.
        delete window;
        if (other != nullptr) {
            XCloseDisplay(other);
        }
    }

    Action recording(const std::string& name) {
        return Action([this, name] { calls.push_back(name); }, name);
    }

    bool pressed_within(std::size_t count, std::chrono::milliseconds timeout) {
        return run_event_loop_until([&] { return calls.size() >= count; }, timeout);
    }

    Display* other = XOpenDisplay(nullptr);
    wxFrame* window = nullptr;
    WXControlHotkeyHandler* control = nullptr;
    std::vector<std::string> calls;
};

TEST_F(ControlKeysX11Test, RealKeysReachTheirActions) {
    for (const char* key :
         {"control+shift+a", "control_h", "control+raw_control", "escape", "alt+f5", "numpad_enter", "shift+1"}) {
        control->register_key(key, recording(key));
    }
    // Backspace runs control_h because wxWidgets gives WXK_BACK and WXK_CONTROL_H the same value,
    // 8. The last press runs two actions: control+raw_control when Ctrl goes down, then
    // control+shift+a when A does.
    ASSERT_TRUE(xdotool("key BackSpace Escape alt+F5 KP_Enter shift+1 ctrl+shift+a"));
    // Modifier keys have key-downs of their own, and wxGTK counts the Ctrl key as held at its
    // own key-down. Key-downs carry the unshifted key: shift+1 is never "!".
    const std::vector<std::string> expected = {"control_h",           "escape",         "alt+f5", "numpad_enter",
                                               "shift+1",             "control+raw_control", "control+shift+a"};
    EXPECT_TRUE(pressed_within(expected.size(), 5s));
    // The wait ends at seven calls or more; this comparison also catches a wrong order or an extra
    // call seen by then.
    EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace hotkeys_test
