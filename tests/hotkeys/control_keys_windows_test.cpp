/*
 * Sends real key presses to a shown frame on Windows and checks that the registered actions run in
 * the order of the presses. SetUp brings the frame to the foreground and focuses a button, so that
 * the later wait proves that the new handler moved the focus to itself. The actions append to a
 * shared list, which the test polls through the event loop.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "hotkeys/send_keys_windows.h"
#include "hotkeys/wx_handler.h"
#include "support/wx_test_app.h"

namespace hotkeys_test {
namespace {

using namespace std::chrono_literals;
using hotkeys::Action;
using hotkeys::WXControlHotkeyHandler;

// Real keys, as SendInput makes them, on a shown frame under Wine.
class ControlKeysWin32Test : public testing::Test {
protected:
    static void SetUpTestSuite() { start_wx(); }

    void SetUp() override {
        window = new wxFrame(nullptr, wxID_ANY, "key capture");
        auto* first = new wxButton(window, wxID_ANY, "first");
        window->Show();
        ::SetForegroundWindow(static_cast<HWND>(window->GetHWND()));
        first->SetFocus();
        ASSERT_TRUE(run_event_loop_until([&] { return wxWindow::FindFocus() == first; }, 5s));

        control = new WXControlHotkeyHandler(window);
        ASSERT_TRUE(run_event_loop_until([&] { return wxWindow::FindFocus() == control; }, 5s))
            << "the control did not take the focus";
    }

    void TearDown() override { delete window; }

    Action recording(const std::string& name) {
        // The action holds a pointer to the fixture, so it must not run once the fixture is gone.
        return Action([this, name] { calls.push_back(name); }, name);
    }

    std::vector<std::string> calls;
    wxFrame* window = nullptr;
    WXControlHotkeyHandler* control = nullptr;
};

TEST_F(ControlKeysWin32Test, RealKeysReachTheirActions) {
    for (const char* key : {"control+shift+a", "control_h", "control+raw_control", "escape", "alt+f5", "shift+1"}) {
        control->register_key(key, recording(key));
    }
    // Backspace and Ctrl+H share the code 8 in wxWidgets, so this press runs the control_h action.
    send_keys({VK_BACK});
    send_keys({VK_ESCAPE});
    send_keys({VK_MENU, VK_F5});
    send_keys({VK_SHIFT, '1'});
    // Ctrl goes down first and runs control+raw_control by itself, so five calls to send_keys make
    // six actions.
    send_keys({VK_CONTROL, VK_SHIFT, 'A'});
    // Modifier keys have key-downs of their own, where the key counts as held. Key-downs
    // carry the unshifted key: shift+1 is never "!".
    const std::vector<std::string> expected = {"control_h", "escape", "alt+f5", "shift+1", "control+raw_control",
                                               "control+shift+a"};
    EXPECT_TRUE(run_event_loop_until([&] { return calls.size() >= expected.size(); }, 5s));
    EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace hotkeys_test
