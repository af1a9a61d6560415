/*
 * Checks that a handler with no wx application to queue on throws to its caller at once and leaves
 * the registry and the system layer untouched.
 */
#include "hotkeys/wx_handler.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/error.h"
#include "recording_hotkeys.h"

namespace hotkeys_test {
namespace {

// This program creates no wx application object.
TEST(WXHandlerWithoutAppTest, QueuingFailsAtOnceInTheCaller) {
    auto system = std::make_shared<RecordingHotkeys>();
    // A null window will do here, as both requests fail before a window is needed.
    hotkeys::WXHotkeyHandler handler(nullptr, system);
    EXPECT_THROW(handler.register_key("shift+win+c", hotkeys::Action([] {})), common::Error);
    EXPECT_THROW(handler.unregister_key("shift+win+c", hotkeys::Action([] {})), common::Error);
    EXPECT_TRUE(handler.active_keys().empty());
    EXPECT_TRUE(system->registrations.empty());
}

}  // namespace
}  // namespace hotkeys_test
