/*
 * Checks hot keys against the real Win32 calls, first through the system layer alone and then
 * through the handler and its window. Rival frames take or probe combinations with RegisterHotKey,
 * which shows from outside what is held. Presses come either as a posted WM_HOTKEY or as
 * synthesised input, and both need the wx event loop to run before the action is recorded in
 * calls.
 */
#include <gtest/gtest.h>

#include <wx/frame.h>

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "hotkeys/hotkey_ids.h"
#include "hotkeys/send_keys_windows.h"
#include "hotkeys/system_hotkeys.h"
#include "hotkeys/wx_handler.h"
#include "support/wx_test_app.h"
#include "system_handler_fixture.h"

namespace hotkeys_test {
namespace {

using namespace std::chrono_literals;

// The code RegisterHotKey leaves in GetLastError when the combination is already taken.
constexpr DWORD error_hotkey_already_registered = 1409;

HWND handle_of(wxWindow* window) {
    return static_cast<HWND>(window->GetHWND());
}

// Win32 hot keys on real windows under Wine.
class Win32HotkeysTest : public SystemHandlerTest {
protected:
    void SetUp() override { make_handler(); }
};

// Works below the handler: the same combination is tried on two windows, then released by the
// first and taken by the second, which proves that the release took effect.
TEST_F(Win32HotkeysTest, RegistersOnTheWindowAndRefusesACombinationAlreadyTaken) {
    const std::shared_ptr<hotkeys::SystemHotkeys> system = hotkeys::platform_hotkeys();
    wxFrame other(nullptr, wxID_ANY, "other");
    const int ours = hotkeys::new_hotkey_id();
    const int theirs = hotkeys::new_hotkey_id();

    EXPECT_TRUE(system->register_hotkey(*window, ours, MOD_SHIFT | MOD_WIN, 'C'));
    EXPECT_FALSE(system->register_hotkey(other, theirs, MOD_SHIFT | MOD_WIN, 'C'));
    // Has to follow the refused call directly, since a later API call may overwrite the thread's
    // last error. It also shows that the layer leaves the code in place.
    EXPECT_EQ(::GetLastError(), error_hotkey_already_registered);

    system->unregister_hotkey(*window, ours);
    EXPECT_TRUE(system->register_hotkey(other, theirs, MOD_SHIFT | MOD_WIN, 'C')) << "released";
    system->unregister_hotkey(other, theirs);
}

TEST_F(Win32HotkeysTest, ACombinationAnotherWindowHoldsIsRefusedWithTheWarning) {
    wxFrame other(nullptr, wxID_ANY, "other");
    // Win32 keeps ids per window, so the literal 1 cannot clash with an id the handler uses on its
    // own window.
    ASSERT_TRUE(::RegisterHotKey(handle_of(&other), 1, MOD_SHIFT | MOD_WIN, 'Q'));
    EXPECT_EQ(register_and_run("shift+win+q", recording("quit")),
              "Failed to register hotkey: shift+win+q for function <function quit>\n");
    EXPECT_EQ(handler->key_ids().count("shift+win+q"), 1u);
    ::UnregisterHotKey(handle_of(&other), 1);
}

TEST_F(Win32HotkeysTest, F16IsRegisteredAsTheF16Key) {
    // wx's own RegisterHotKey would take 127 for its Delete key code.
    EXPECT_EQ(register_and_run("f16", recording("f16")), "");
    wxFrame other(nullptr, wxID_ANY, "other");
    // The refusal proves that F16 is held, and the Delete registration below succeeds only if that
    // key was left free.
    EXPECT_FALSE(::RegisterHotKey(handle_of(&other), 1, 0, VK_F16));
    EXPECT_EQ(::GetLastError(), error_hotkey_already_registered);
    EXPECT_TRUE(::RegisterHotKey(handle_of(&other), 2, 0, VK_DELETE));
    ::UnregisterHotKey(handle_of(&other), 2);
}

TEST_F(Win32HotkeysTest, AWmHotkeyReachesTheActionThroughTheEventLoop) {
    EXPECT_EQ(register_and_run("shift+win+c", recording("toggle")), "");
    const int id = handler->key_ids().at("shift+win+c");
    // Posted rather than sent, so it waits in the queue for the event loop as a real press would.
    // The low word holds the modifiers, 4 + 8 = 12, and the high word the key, 67 for 'C'.
    ASSERT_TRUE(::PostMessageW(handle_of(window), WM_HOTKEY, id, MAKELPARAM(MOD_SHIFT | MOD_WIN, 'C')));
    EXPECT_TRUE(run_event_loop_until([&] { return !calls.empty(); }, 5s));
    EXPECT_EQ(calls, std::vector<std::string>{"toggle"});
}

TEST_F(Win32HotkeysTest, ARealPressReachesTheAction) {
    EXPECT_EQ(register_and_run("shift+win+c", recording("toggle")), "");
    // Synthesised input takes the system's keyboard path, where the hot-key check sits.
    send_keys({VK_SHIFT, VK_LWIN, 'C'});
    EXPECT_TRUE(run_event_loop_until([&] { return !calls.empty(); }, 5s));
    EXPECT_EQ(calls, std::vector<std::string>{"toggle"});
}

}  // namespace
}  // namespace hotkeys_test
