/*
 * Holds real key grabs on the X display and checks which presses reach their actions, with a
 * second X connection competing for the same combinations and xdotool pressing the keys. A typical
 * test registers through register_and_run, presses, then turns the wx event loop until the
 * recorded name appears in calls. A press is delivered only while that loop runs, so a wait
 * follows it, also where nothing should arrive. Grabs belong to the whole display, so a
 * combination held by some other program would change the results.
 */
#include <gtest/gtest.h>

#include <wx/frame.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/logging.h"
#include "hotkeys/wx_handler.h"
#include "support/wx_test_app.h"
#include "system_handler_fixture.h"

namespace hotkeys_test {
namespace {

using namespace std::chrono_literals;
using hotkeys::Action;

// A second X client, as another program holding hot keys would be.
class OtherClient {
public:
    OtherClient() : display_(XOpenDisplay(nullptr)) {}
    ~OtherClient() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    Display* display() const { return display_; }

    // The modifier bit the keyboard map gives Super_L (0 when none).
    unsigned super_mask() const {
        // The map is eight rows of max_keypermod key codes, one row per modifier bit. Super_L
        // found in row 6 gives 1 << 6 = 64, which is Mod4Mask.
        XModifierKeymap* map = XGetModifierMapping(display_);
        const KeyCode super = XKeysymToKeycode(display_, XK_Super_L);
        unsigned mask = 0;
        for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
            for (int slot = 0; slot < map->max_keypermod; ++slot) {
                // Unused slots hold 0, and XKeysymToKeycode also returns 0 for a keysym on no key;
                // without the first test such a keyboard would match an empty slot.
                if (super != 0 && map->modifiermap[modifier * map->max_keypermod + slot] == super) {
                    mask = 1u << modifier;
                }
            }
        }
        XFreeModifiermap(map);
        return mask;
    }

    // True when the grab went through, false when the server answered BadAccess.
    bool grab(KeySym keysym, unsigned modifiers) {
        // Xlib reports a refused grab later, through a process-wide handler whose default ends the
        // program. So the handler is swapped first, and XSync waits for the server's answer before
        // the old one returns; without it the error could reach the wrong handler.
        last_error = 0;
        XErrorHandler previous = XSetErrorHandler(&OtherClient::record_error);
        XGrabKey(display_, XKeysymToKeycode(display_, keysym), modifiers, DefaultRootWindow(display_), False,
                 GrabModeAsync, GrabModeAsync);
        XSync(display_, False);
        XSetErrorHandler(previous);
        return last_error == 0;
    }

    // The server returns the current modifier and lock bits along with the pointer position, which
    // is the part wanted here; the other results are discarded.
    unsigned modifier_state() const {
        Window root, child;
        int root_x, root_y, x, y;
        unsigned mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &root_x, &root_y, &x, &y, &mask);
        return mask;
    }

private:
    static int record_error(Display*, XErrorEvent* error) {
        last_error = error->error_code;
        return 0;
    }

    // Static because an Xlib error handler is a plain function with no user data, so it cannot
    // reach an object.
    static inline int last_error = 0;
    Display* display_;
};

bool xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments).c_str()) == 0;
}

// Real grabs on the shared display, pressed with xdotool (XTEST).
class X11HotkeysTest : public SystemHandlerTest {
protected:
    void SetUp() override {
        // This check has to come first: super_mask() below uses the display without testing it for
        // null.
        if (other.display() == nullptr) {
            GTEST_SKIP() << "no X display";
        }
        if (std::system("xdotool version >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "xdotool is not installed";
        }
        if (other.super_mask() == 0) {
            GTEST_SKIP() << "Super_L is on no modifier in this keyboard map, so no key press can carry 'win'";
        }
        make_handler();
    }

    // The count is the total since the test began, not the number of new presses, so a later wait
    // must add to the calls already made.
    bool pressed_within(std::size_t count, std::chrono::milliseconds timeout) {
        return run_event_loop_until([&] { return calls.size() >= count; }, timeout);
    }

    OtherClient other;
};

TEST_F(X11HotkeysTest, ARealPressReachesTheAction) {
    EXPECT_EQ(register_and_run("shift+win+c", recording("toggle")), "");
    ASSERT_TRUE(xdotool("key shift+super+c"));
    EXPECT_TRUE(pressed_within(1, 5s));
    EXPECT_EQ(calls, std::vector<std::string>{"toggle"});

    // Another key with the same modifiers is not ours.
    ASSERT_TRUE(xdotool("key shift+super+v"));
    // The condition never holds, so the loop runs the full 300 ms and gives a wrongly delivered
    // press time to show up.
    run_event_loop_until([] { return false; }, 300ms);
    EXPECT_EQ(calls.size(), 1u);
}

// X matches a grab's modifiers exactly, and a lock that is on counts as one. Shift+Super pressed
// under Caps Lock carries LockMask too, so a grab for the bare combination alone would miss it.
TEST_F(X11HotkeysTest, APressArrivesWhateverTheLockKeys) {
    EXPECT_EQ(register_and_run("shift+win+c", recording("toggle")), "");
    struct Lock {
        const char* key;
        unsigned mask;
    };
    const Lock locks[] = {{"Caps_Lock", LockMask}, {"Num_Lock", Mod2Mask}};
    for (const Lock& lock : locks) {
        ASSERT_TRUE(xdotool(std::string("key ") + lock.key));
        // Read while the lock should be on, so that a lock key that did nothing is reported
        // instead of passing as a success.
        const bool lock_on = (other.modifier_state() & lock.mask) != 0;
        const std::size_t before = calls.size();
        ASSERT_TRUE(xdotool("key shift+super+c"));
        const bool arrived = pressed_within(before + 1, 5s);
        ASSERT_TRUE(xdotool(std::string("key ") + lock.key));  // off again
        EXPECT_TRUE(lock_on) << lock.key << " did not switch on";
        EXPECT_TRUE(arrived) << "with " << lock.key << " on";
    }
}

// The server refuses the grab, yet the handler keeps the id and still logs the registration at
// debug level after the warning. The other client must grab first, since the earlier holder wins.
TEST_F(X11HotkeysTest, ACombinationAnotherClientHoldsIsRefusedButStaysBound) {
    const unsigned super = other.super_mask();
    ASSERT_TRUE(other.grab(XK_q, ShiftMask | super));
    common::LogCapture log;

    EXPECT_EQ(register_and_run("shift+win+q", recording("quit")),
              "Failed to register hotkey: shift+win+q for function <function quit>\n");
    EXPECT_EQ(log.messages(common::LogLevel::debug),
              std::vector<std::string>{"Registered hotkey: shift+win+q for function <function quit>"});
    EXPECT_EQ(handler->key_ids().count("shift+win+q"), 1u);

    ASSERT_TRUE(xdotool("key shift+super+q"));
    run_event_loop_until([] { return false; }, 300ms);
    EXPECT_TRUE(calls.empty()) << "the other client has the key";
}

// The two spellings differ as strings, so the registry's check for a repeated key does not catch
// them. X lets a client repeat its own grab, so the refusal cannot be left to the server either.
TEST_F(X11HotkeysTest, TheSameCombinationTwiceIsRefusedAsWindowsDoes) {
    EXPECT_EQ(register_and_run("shift+win+c", recording("first")), "");
    EXPECT_EQ(register_and_run("win+shift+c", recording("second")),
              "Failed to register hotkey: win+shift+c for function <function second>\n");
    ASSERT_TRUE(xdotool("key shift+super+c"));
    EXPECT_TRUE(pressed_within(1, 5s));
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

// A mouse button has no keysym, and space is an ordinary key that X cannot use as a modifier; both
// end in the usual warning.
TEST_F(X11HotkeysTest, KeysAndModifiersWithoutAnX11FormAreRefused) {
    EXPECT_EQ(register_and_run("lbutton", recording("mouse")), "Failed to register hotkey: lbutton for function <function mouse>\n");
    EXPECT_EQ(register_and_run("space+c", recording("odd")), "Failed to register hotkey: space+c for function <function odd>\n");
}

TEST_F(X11HotkeysTest, UnregisteringOrDestroyingTheWindowReleasesTheGrab) {
    const unsigned super = other.super_mask();
    // Kept in a variable because unregistering needs the very action that was registered, not
    // another one of the same name.
    const Action toggle = recording("toggle");
    EXPECT_EQ(register_and_run("shift+win+c", toggle), "");
    EXPECT_FALSE(other.grab(XK_c, ShiftMask | super)) << "our grab holds the combination";

    handler->unregister_key("shift+win+c", toggle);
    // Unregistering is queued, so the grab is still held until these calls have run.
    run_queued_calls();
    EXPECT_TRUE(other.grab(XK_c, ShiftMask | super));
    XUngrabKey(other.display(), XKeysymToKeycode(other.display(), XK_c), ShiftMask | super,
               DefaultRootWindow(other.display()));
    // Sends the buffered release to the server now; otherwise the other client could still hold
    // the combination when it is registered again below.
    XSync(other.display(), False);

    // A window that is destroyed takes its hot keys along, as on Windows.
    auto* second_window = new wxFrame(nullptr, wxID_ANY, "second");
    {
        hotkeys::WXHotkeyHandler second(second_window);
        second.register_key("shift+win+c", recording("second"));
        run_queued_calls();
    }
    // Registering again afterwards succeeds only if the second window's grab is gone, and the
    // press must then reach "toggle", not "second".
    delete second_window;
    EXPECT_EQ(register_and_run("shift+win+c", toggle), "");
    ASSERT_TRUE(xdotool("key shift+super+c"));
    EXPECT_TRUE(pressed_within(1, 5s));
    EXPECT_EQ(calls, std::vector<std::string>{"toggle"});
}

}  // namespace
}  // namespace hotkeys_test
