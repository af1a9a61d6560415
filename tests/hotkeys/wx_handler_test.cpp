/*
 * Follows a hot key from the queued request through registry, id, translation and system call to
 * the bound action, with a RecordingHotkeys in place of the system. Requests do nothing until
 * run_queued turns the event loop, which also returns the errors written to stderr, since a queued
 * call has no caller to throw to. The tests then compare the registry, the key ids, the recorded
 * system calls and the log, and deliver presses straight to the window. Order matters throughout:
 * the registry decides first, an id is drawn next, and only a translated key reaches the system
 * layer.
 */
#include "hotkeys/wx_handler.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/logging.h"
#include "recording_hotkeys.h"
#include "support/captured_stream.h"
#include "support/wx_test_app.h"

namespace hotkeys_test {
namespace {

using common::LogLevel;
using common::LogRecord;
using hotkeys::Action;

// The window handler on a real wx event loop, with a recording system layer.
class WXHandlerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { start_wx(); }

    void SetUp() override {
        window = new wxFrame(nullptr, wxID_ANY, "hot keys");
        handler = std::make_unique<hotkeys::WXHotkeyHandler>(window, system);
    }

    void TearDown() override {
        // The handler goes before the window it was given. After a test that has already destroyed
        // it, the reset does nothing.
        handler.reset();
        delete window;
    }

    // The name serves twice: it is what a call adds to calls, and what the log shows as <function
    // name>.
    Action recording(const std::string& name) {
        return Action([this, name] { calls.push_back(name); }, name);
    }

    // Runs the queued calls; returns what they wrote on stderr.
    std::string run_queued() {
        // The capture spans just this run, so each result holds the errors of the calls queued
        // since the last one.
        test_support::CapturedStream captured_stderr(test_support::StandardStream::error);
        run_queued_calls();
        return captured_stderr.text();
    }

    // LogCapture may also hold records of other loggers, which would upset the exact comparisons.
    std::vector<LogRecord> hotkey_log() const {
        std::vector<LogRecord> records;
        for (const LogRecord& record : log.records()) {
            if (record.logger == "hotkeys") {
                records.push_back(record);
            }
        }
        return records;
    }

    // Delivers a press of hot key `id` to the window as the system would; returns whether
    // the event was skipped on to further handlers.
    bool press(int id) {
        // ProcessEvent runs the handlers before it returns, so calls is up to date without turning
        // the event loop.
        wxKeyEvent event(hotkeys::hotkey_event_type());
        event.SetId(id);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
        return event.GetSkipped();
    }

    // Throws when the key has no id, so it must be called after the queued registration has run
    // and before the key is unregistered.
    int id_of(const std::string& key) const { return handler->key_ids().at(key); }

    common::LogCapture log;
    // Shared with the handler, so the recorded calls can still be read after the handler is
    // destroyed.
    std::shared_ptr<RecordingHotkeys> system = std::make_shared<RecordingHotkeys>();
    wxFrame* window = nullptr;
    std::unique_ptr<hotkeys::WXHotkeyHandler> handler;
    std::vector<std::string> calls;
};

TEST_F(WXHandlerTest, RegistrationWaitsForTheEventLoopThenRegistersBindsAndLogs) {
    handler->register_key("shift+win+c", recording("toggle"));
    // Even the registry is untouched until the loop runs, so a caller cannot see its own
    // registration straight away.
    EXPECT_TRUE(handler->active_keys().empty());
    EXPECT_TRUE(handler->key_ids().empty());
    EXPECT_TRUE(system->registrations.empty());

    EXPECT_EQ(run_queued(), "");
    ASSERT_EQ(system->registrations.size(), 1u);
    const RecordingHotkeys::Registration& registration = system->registrations[0];
    EXPECT_EQ(registration.window, window);
    // Shift is 4 and win is 8, which makes 12; 67 is the code of the capital 'C', although the key
    // string has a small one.
    EXPECT_EQ(registration.modifiers, 12);
    EXPECT_EQ(registration.key_code, 67);
    EXPECT_GE(registration.id, 1);
    // 0xBFFF is the highest hot-key id Win32 allows an application.
    EXPECT_LE(registration.id, 0xBFFF);
    EXPECT_EQ(handler->key_ids(), (std::map<std::string, int>{{"shift+win+c", registration.id}}));
    EXPECT_EQ(hotkey_log(), (std::vector<LogRecord>{
                                {"hotkeys", LogLevel::debug, "Registered hotkey: shift+win+c for function <function toggle>"}}));

    EXPECT_TRUE(press(registration.id));
    EXPECT_EQ(calls, std::vector<std::string>{"toggle"});
}

TEST_F(WXHandlerTest, QueuedRegistrationsRunInTheOrderQueued) {
    handler->register_key("shift+win+c", recording("first"));
    handler->register_key("shift+win+c", recording("second"));
    handler->register_key("shift+win+q", recording("quit"));

    EXPECT_EQ(run_queued(),
              "Error in hot-key registration 'shift+win+c': Key shift+win+c is already registered to a function\n");
    ASSERT_EQ(system->registrations.size(), 2u);
    EXPECT_EQ(system->registrations[0].key_code, 'C');
    EXPECT_EQ(system->registrations[1].key_code, 'Q');
    // The refused duplicate drew no id: if the first key got 5, the third gets 6. The registry
    // turns it down before an id is taken.
    EXPECT_EQ(system->registrations[1].id, system->registrations[0].id + 1);
    EXPECT_EQ(hotkey_log().size(), 2u);

    press(id_of("shift+win+c"));
    press(id_of("shift+win+q"));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "quit"}));
}

// The registry entry is made and the id drawn before the key is translated, and a failed
// translation undoes neither. The key is therefore recorded with no entry in key_ids and no system
// call.
TEST_F(WXHandlerTest, AnUntranslatableKeyStaysRecordedWithoutAHotKeyAndSpendsAnId) {
    const Action missing_setting = recording("missing setting");
    handler->register_key("a", recording("a"));
    handler->register_key("", missing_setting);
    handler->register_key("ctrl+c", recording("misspelt"));
    handler->register_key("b", recording("b"));
    EXPECT_EQ(run_queued(),
              "Error in hot-key registration '': Could not translate key '' into a valid keycode.\n"
              "Error in hot-key registration 'ctrl+c': Could not translate key 'ctrl' into a valid keycode.\n");

    std::vector<std::string> recorded;
    for (const auto& entry : handler->active_keys()) {
        recorded.push_back(entry.first);
    }
    EXPECT_EQ(recorded, (std::vector<std::string>{"a", "", "ctrl+c", "b"}));
    EXPECT_EQ(handler->key_ids().size(), 2u);
    ASSERT_EQ(system->registrations.size(), 2u);
    // With 5 for "a", the empty key spends 6 and "ctrl+c" spends 7, so "b" gets 8.
    EXPECT_EQ(system->registrations[1].id, system->registrations[0].id + 3);
    EXPECT_EQ(hotkey_log().size(), 2u);  // the two that succeeded, nothing for the others

    // Recorded, so a second empty key string is refused, whatever its action.
    handler->register_key("", recording("other"));
    EXPECT_EQ(run_queued(), "Error in hot-key registration '': Key  is already registered to a function\n");

    // Its unregistration touches only the registry: no system call, no log line.
    log.clear();
    handler->unregister_key("", missing_setting);
    EXPECT_EQ(run_queued(), "");
    // One of the four recorded keys is gone; "ctrl+c" remains although it never had a hot key.
    EXPECT_EQ(handler->active_keys().size(), 3u);
    EXPECT_TRUE(system->releases.empty());
    EXPECT_TRUE(hotkey_log().empty());
}

// Unlike a key that cannot be translated, this fails in the registry itself, so not even an entry
// is left behind.
TEST_F(WXHandlerTest, AnActionThatCannotBeCalledIsRefusedByTheRegistry) {
    handler->register_key("f5", Action());
    EXPECT_EQ(run_queued(), "Error in hot-key registration 'f5': Must provide a callable to be invoked upon keypress\n");
    EXPECT_TRUE(handler->active_keys().empty());
    EXPECT_TRUE(system->registrations.empty());
    EXPECT_TRUE(hotkey_log().empty());
}

TEST_F(WXHandlerTest, ARefusedHotKeyIsLoggedYetBoundAndRecorded) {
    // Pairs of modifiers and key code that the recording layer turns down; 12 and 67 are what
    // "shift+win+c" becomes.
    system->refused = {{12, 67}};
    handler->register_key("shift+win+c", recording("toggle"));
    EXPECT_EQ(run_queued(), "Failed to register hotkey: shift+win+c for function <function toggle>\n");
    // The warning comes first and the debug line still follows, because the handler carries on
    // after a refusal. Only the warning shows up on stderr.
    EXPECT_EQ(hotkey_log(),
              (std::vector<LogRecord>{
                  {"hotkeys", LogLevel::warning, "Failed to register hotkey: shift+win+c for function <function toggle>"},
                  {"hotkeys", LogLevel::debug, "Registered hotkey: shift+win+c for function <function toggle>"}}));
    ASSERT_EQ(handler->key_ids().size(), 1u);
    const int id = id_of("shift+win+c");
    press(id);
    EXPECT_EQ(calls, std::vector<std::string>{"toggle"}) << "the binding was made";

    log.clear();
    handler->unregister_key("shift+win+c", handler->active_keys()[0].second);
    EXPECT_EQ(run_queued(), "");
    // The release is requested although the system had refused the hot key: the handler goes by
    // its stored id, not by the earlier result.
    EXPECT_EQ(system->releases, (std::vector<RecordingHotkeys::Release>{{window, id}}));
    EXPECT_TRUE(handler->key_ids().empty());
    EXPECT_TRUE(handler->active_keys().empty());
    EXPECT_EQ(hotkey_log(), (std::vector<LogRecord>{{"hotkeys", LogLevel::debug,
                                                     "Unregistered hotkey: shift+win+c for function <function toggle>"}}));
    press(id);
    EXPECT_EQ(calls.size(), 1u) << "the binding is gone";
}

// The handler skips the event before it runs the action, so an exception cannot keep the press
// from handlers bound earlier. The second press shows that the failure leaves the binding in
// place.
TEST_F(WXHandlerTest, APressIsSkippedOnBeforeTheActionAndAFailingActionIsReported) {
    int seen_after_ours = 0;
    // Handlers bound later run first, so this one sees the press only if ours skipped it.
    window->Bind(hotkeys::hotkey_event_type(), [&](wxKeyEvent&) { ++seen_after_ours; });
    handler->register_key("f9", Action([this]() -> void {
        calls.push_back("f9");
        throw std::runtime_error("action failed");
    }));
    run_queued();
    const int id = id_of("f9");

    test_support::CapturedStream captured_stderr(test_support::StandardStream::error);
    press(id);
    press(id);
    EXPECT_EQ(captured_stderr.text(),
              "Error in hot-key press: action failed\nError in hot-key press: action failed\n");
    EXPECT_EQ(calls, (std::vector<std::string>{"f9", "f9"}));
    EXPECT_EQ(seen_after_ours, 2);
}

// Actions are matched by identity, not by name. The mismatch is found before anything is released,
// so the hot key goes on working.
TEST_F(WXHandlerTest, UnregisteringWithAnotherActionChangesNothing) {
    handler->register_key("shift+win+c", recording("toggle"));
    run_queued();
    handler->unregister_key("shift+win+c", recording("toggle"));  // a different action of the same name
    EXPECT_EQ(run_queued(), "Error in hot-key unregistration 'shift+win+c': key shift+win+c is not registered to that function\n");
    EXPECT_TRUE(system->releases.empty());
    press(id_of("shift+win+c"));
    EXPECT_EQ(calls, std::vector<std::string>{"toggle"});
}

TEST_F(WXHandlerTest, UnregisterAllIsQueuedAndARegistrationAfterItGetsANewId) {
    const Action toggle = recording("toggle");
    handler->register_keys({{"shift+win+c", toggle}, {"shift+win+q", recording("quit")}});
    run_queued();
    const int first_id = id_of("shift+win+c");

    handler->unregister_all_keys();
    // Still two, since the removal is queued like a registration and takes effect when the loop
    // runs.
    EXPECT_EQ(handler->active_keys().size(), 2u);
    EXPECT_EQ(run_queued(), "");
    EXPECT_TRUE(handler->active_keys().empty());
    ASSERT_EQ(system->releases.size(), 2u);
    EXPECT_EQ(system->releases[0].id, first_id);

    handler->register_key("shift+win+c", toggle);
    run_queued();
    // Ids are not reused after a release, so a press still under way for the old id cannot trigger
    // the new registration.
    EXPECT_GT(id_of("shift+win+c"), first_id);
    EXPECT_EQ(system->registrations.size(), 3u);
}

TEST_F(WXHandlerTest, ADestroyedHandlerLeavesNothingBehindOnTheLoop) {
    handler->register_key("shift+win+c", recording("toggle"));
    run_queued();
    // Noted now because the ids can no longer be looked up once the handler is gone.
    const int id = id_of("shift+win+c");
    // Left in the queue on purpose: the handler is destroyed before the loop can run this call,
    // which must then be dropped rather than run on a dead object.
    handler->register_key("shift+win+q", recording("quit"));
    handler.reset();

    EXPECT_EQ(run_queued(), "");
    EXPECT_EQ(system->registrations.size(), 1u) << "the queued registration did not run";
    press(id);
    EXPECT_TRUE(calls.empty()) << "the binding went with the handler";
}

}  // namespace
}  // namespace hotkeys_test
