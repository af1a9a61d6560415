/*
 * Tests the handler core without any window or system hot key: registering, unregistering,
 * dispatch by key string, repeat suppression and the bulk operations. Key strings are plain lookup
 * names here, and handle_key is called directly in place of a key press. The fixture supplies a
 * clock that the tests set by hand and actions that append their names to a list, so both time and
 * calls can be checked exactly.
 */
#include "hotkeys/hotkey_handler.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/error.h"

namespace hotkeys_test {
namespace {

using hotkeys::Action;
using hotkeys::HotkeyHandler;
using hotkeys::HotkeyHandlerError;

// Every test handler reads this clock instead of the wall clock.
class CoreTest : public testing::Test {
protected:
    void SetUp() override {
        // The clock reads the member at each call, so a test moves time by assigning to now.
        handler.set_wall_clock([this] { return now; });
    }

    Action counting(const std::string& name) {
        return Action([this, name] { calls.push_back(name); }, name);
    }

    // Runs the call and returns the error's message. Exceptions of other types pass through and
    // fail the test, and the fallback text matches none of the expected messages.
    template <class Call>
    std::string failure_of(Call&& call) {
        try {
            call();
        } catch (const HotkeyHandlerError& error) {
            return error.what();
        }
        return "no HotkeyHandlerError";
    }

    double now = 1000.0;
    std::vector<std::string> calls;
    HotkeyHandler handler;
};

// Lists the keys in the order active_keys() yields them, which the tests expect to be the order of
// registration.
std::vector<std::string> registered_keys(const HotkeyHandler& handler) {
    std::vector<std::string> keys;
    for (const auto& entry : handler.active_keys()) {
        keys.push_back(entry.first);
    }
    return keys;
}

TEST_F(CoreTest, StoresKeyStringsUnchangedAndRefusesASecondRegistration) {
    handler.register_key("shift+win+c", counting("first"));
    EXPECT_EQ(failure_of([&] { handler.register_key("shift+win+c", counting("second")); }),
              "Key shift+win+c is already registered to a function");
    // The registered test comes before the callable test.
    EXPECT_EQ(failure_of([&] { handler.register_key("shift+win+c", Action()); }),
              "Key shift+win+c is already registered to a function");
    // The empty string is a key like any other: it registers once, and its refusal message has two
    // blanks where the name would stand.
    handler.register_key("", counting("empty"));
    EXPECT_EQ(failure_of([&] { handler.register_key("", counting("again")); }),
              "Key  is already registered to a function");

    // Letter case, blanks and order make different keys.
    for (const std::string variant : {"Shift+win+c", "shift + win + c", "win+shift+c"}) {
        handler.register_key(variant, counting(variant));
    }
    EXPECT_EQ(registered_keys(handler),
              (std::vector<std::string>{"shift+win+c", "", "Shift+win+c", "shift + win + c", "win+shift+c"}));
    handler.handle_key("win+shift+c");
    handler.handle_key("shift+win+c");
    EXPECT_EQ(calls, (std::vector<std::string>{"win+shift+c", "first"}));
}

TEST_F(CoreTest, RefusesWhatCannotBeCalledAndStoresNothing) {
    const std::function<void()> empty_function;
    void (*const null_function)() = nullptr;
    // Covers the four ways to hold nothing callable: no argument, nullptr, an empty std::function
    // and a null function pointer.
    for (const Action& not_callable : {Action(), Action(nullptr), Action(empty_function), Action(null_function)}) {
        try {
            handler.register_key("f5", not_callable);
            ADD_FAILURE() << "registered something that cannot be called";
        } catch (const common::TypeError& error) {
            EXPECT_STREQ(error.what(), "Must provide a callable to be invoked upon keypress");
        }
    }
    EXPECT_TRUE(handler.active_keys().empty());
}

struct Counter {
    int count = 0;
    void bump() { ++count; }
    void other() {}
};

void free_action() {}

TEST_F(CoreTest, UnregistersOnlyWithAnEqualAction) {
    Counter counter;
    handler.register_key("a", Action::method(counter, &Counter::bump));
    handler.register_key("b", Action(&free_action));
    // Kept in a variable because only a copy of this action compares equal to it; a second
    // counting("c") does the same work but counts as different.
    const Action lambda = counting("c");
    handler.register_key("c", lambda);

    EXPECT_EQ(failure_of([&] { handler.unregister_key("z", lambda); }), "Key z not currently registered");
    // Object and method must both match: this tries the right object with another method, and the
    // next attempt the right method on another object.
    EXPECT_EQ(failure_of([&] { handler.unregister_key("a", Action::method(counter, &Counter::other)); }),
              "key a is not registered to that function");
    Counter another;
    EXPECT_EQ(failure_of([&] { handler.unregister_key("a", Action::method(another, &Counter::bump)); }),
              "key a is not registered to that function");
    EXPECT_EQ(failure_of([&] { handler.unregister_key("c", counting("c")); }),
              "key c is not registered to that function");
    // Failed attempts must leave all three registrations in place.
    EXPECT_EQ(registered_keys(handler), (std::vector<std::string>{"a", "b", "c"}));

    // A fresh reference to the same method of the same object, the same function, a copy.
    handler.unregister_key("a", Action::method(counter, &Counter::bump));
    handler.unregister_key("b", Action(&free_action));
    handler.unregister_key("c", lambda);
    EXPECT_TRUE(handler.active_keys().empty());
}

TEST_F(CoreTest, HandleKeyReturnsTheActionsResultOrNothing) {
    handler.register_key("answer", Action([] { return 42; }));
    handler.register_key("void", counting("void"));
    const std::any answer = handler.handle_key("answer");
    // Stops the test here on an empty result, since any_cast would throw on it.
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(std::any_cast<int>(answer), 42);
    // A void action and an unregistered key both give an empty result, so a caller can't tell them
    // apart by it; the calls list shows which one ran.
    EXPECT_FALSE(handler.handle_key("void").has_value());
    EXPECT_FALSE(handler.handle_key("not registered").has_value());
    EXPECT_EQ(calls, std::vector<std::string>{"void"});
}

TEST_F(CoreTest, AFailingActionReachesTheCallerAndItsPressStaysRecorded) {
    handler.register_key("boom", Action([]() -> void { throw std::runtime_error("action failed"); }));
    EXPECT_THROW(handler.handle_key("boom"), std::runtime_error);
    // The press is recorded even though the action threw, so it counts for later repeat checks.
    EXPECT_EQ(handler.last_key(), "boom");
    EXPECT_EQ(handler.last_keypress_time(), now);
}

struct Press {
    // Seconds after the scenario's start, not an absolute time.
    double at;
    std::string key;
    bool reaches_action;
};

TEST_F(CoreTest, RepeatSuppression) {
    handler.register_key("a", counting("a"));
    handler.register_key("b", counting("b"));
    struct Scenario {
        const char* name;
        double repeat_rate;
        std::vector<Press> presses;
    };
    // A repeat is held back when the same key's last recorded press is less than repeat_rate ago.
    // With 0.5 and presses at 0, 0.3 and 0.6, the second is held back and the third runs, because
    // a suppressed press does not restart the interval: 0.6 is measured from 0, not from 0.3.
    // Another registered key in between becomes the last key, so a runs again at 0.2.
    const Scenario scenarios[] = {
        {"off", 0.0, {{0, "a", true}, {0, "a", true}, {0.1, "a", true}}},
        {"every 0.3 s",
         0.5,
         {{0, "a", true}, {0.3, "a", false}, {0.6, "a", true}, {0.9, "a", false}, {1.2, "a", true}, {1.5, "a", false}}},
        {"exactly the rate apart", 0.5, {{0, "a", true}, {0.5, "a", true}}},
        {"other keys between", 0.5, {{0, "a", true}, {0.1, "b", true}, {0.2, "a", true}}},
        {"an unregistered press records nothing", 0.5, {{0, "a", true}, {0.1, "x", false}, {0.2, "a", false}}},
    };
    double start = 2000.0;
    for (const Scenario& scenario : scenarios) {
        handler.repeat_rate = scenario.repeat_rate;
        // The scenarios share one handler, so each starts 100 s later; otherwise the last press of
        // one could suppress the first of the next.
        start += 100;
        for (const Press& press : scenario.presses) {
            now = start + press.at;
            calls.clear();
            handler.handle_key(press.key);
            EXPECT_EQ(calls.size(), press.reaches_action ? 1u : 0u)
                << scenario.name << ": " << press.key << " at " << press.at;
        }
    }
}

// Records the unregistrations that the bulk operations make through the object.
class RecordingHandler : public HotkeyHandler {
public:
    // Notes the key, then lets the base class do the real removal, so the handler still ends up
    // empty.
    void unregister_key(const std::string& key, const Action& function) override {
        unregistered.push_back(key);
        HotkeyHandler::unregister_key(key, function);
    }
    std::vector<std::string> unregistered;
};

TEST(CoreBulkTest, UnregisterAllGoesThroughTheObjectInRegistrationOrder) {
    RecordingHandler handler;
    handler.unregister_all_keys();
    EXPECT_TRUE(handler.unregistered.empty());
    for (const std::string key : {"z", "a", "m"}) {
        // Each key gets an action of its own, and removal demands an equal one, so the bulk call
        // has to pass on the stored action.
        handler.register_key(key, Action([] {}));
    }
    handler.unregister_all_keys();
    EXPECT_EQ(handler.unregistered, (std::vector<std::string>{"z", "a", "m"}));
    EXPECT_TRUE(handler.active_keys().empty());
}

TEST(CoreBulkTest, TheFirstFailureStopsABulkOperation) {
    HotkeyHandler handler;
    const Action action([] {});
    handler.register_key("b", action);
    try {
        handler.register_keys({{"a", action}, {"b", action}, {"c", action}});
        ADD_FAILURE() << "registered b twice";
    } catch (const HotkeyHandlerError& error) {
        EXPECT_STREQ(error.what(), "Key b is already registered to a function");
    }
    // There is no rollback: a was registered before b failed and stays, and c was never tried.
    EXPECT_EQ(registered_keys(handler), (std::vector<std::string>{"b", "a"}));

    EXPECT_THROW(handler.unregister_keys({{"a", action}, {"x", action}, {"b", action}}), HotkeyHandlerError);
    // Here too the work done before the failure stands: a is gone, x threw, and b was never
    // reached.
    EXPECT_EQ(registered_keys(handler), std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace hotkeys_test
