/*
 * Checks the WindowEyes output through recorded calls: kit lists what happened while the speech
 * object was created, reader what was asked of that object, and windows which windows were looked
 * up. Tests that need a live output get it from start(), then compare the recorded calls in exact
 * order.
 */
#include "speech_output/outputs/window_eyes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "speech_output/screen_reader_object_test.h"

namespace speech_output_test {
namespace {

using speech_output::ScopedWindowFunctions;
using speech_output::outputs::Options;
using speech_output::outputs::WindowEyes;
using testing::ElementsAre;
using testing::IsEmpty;

class WindowEyesTest : public ScreenReaderObjectTest<WindowEyes> {
protected:
    // Creation is recorded in kit.calls and speech in reader->calls, so the tests below can list
    // speech calls without the activation steps.
    std::unique_ptr<WindowEyes> start() { return start_as("gwspeak.speak"); }
};

TEST_F(WindowEyesTest, StartsTheSpeechObject) {
    const auto window_eyes = start();
    EXPECT_EQ(window_eyes->object(), reader);
    EXPECT_THAT(kit.calls, ElementsAre("is_readonly", "EnsureDispatch gwspeak.speak"));
    EXPECT_EQ(WindowEyes::settings.name, "Window-Eyes");
    EXPECT_EQ(WindowEyes::settings.priority, 100);
    EXPECT_TRUE(window_eyes->is_32bit().has_value());
    EXPECT_EQ(window_eyes->lib(), nullptr);
}

TEST_F(WindowEyesTest, ActivationFailuresBecomeAnOutputErrorWithoutAMessage) {
    expect_activation_failures_become_a_bare_output_error("gwspeak.speak");
}

TEST_F(WindowEyesTest, ADamagedCacheIsRetriedOnceAndThenReachesTheCaller) {
    // The list shows both attempts in full with the cache cleared between them; a third attempt
    // would add entries and fail.
    expect_a_damaged_cache_is_retried_once("gwspeak.speak", "gwspeak.speak",
                                           {"is_readonly", "EnsureDispatch gwspeak.speak", "forget_generated_wrappers",
                                            "is_readonly", "EnsureDispatch gwspeak.speak"});
}

TEST_F(WindowEyesTest, InterruptSilencesBeforeTheText) {
    const auto window_eyes = start();
    window_eyes->speak("Battery half charged.");
    // The interrupt becomes a separate Silence() ahead of the text, while the plain speak above
    // adds none. The braille call leaves no entry, hence four in all.
    window_eyes->speak("Now.", Options{.interrupt = true});
    window_eyes->silence();
    window_eyes->braille("not shown");
    EXPECT_THAT(reader->calls, ElementsAre("SpeakString(\"Battery half charged.\")", "Silence()",
                                           "SpeakString(\"Now.\")", "Silence()"));
}

TEST_F(WindowEyesTest, FailuresOfTheObjectReachTheCaller) {
    const auto window_eyes = start();
    // The failing Silence() is still recorded, and its exception leaves speak() before SpeakString
    // is reached.
    reader->failing = {"Silence"};
    EXPECT_THROW(window_eyes->speak("Now.", Options{.interrupt = true}), native_libs::com_error);
    EXPECT_THAT(reader->calls, ElementsAre("Silence()"));  // the text is not spoken
    reader->failing = {"SpeakString"};
    EXPECT_THROW(window_eyes->speak("x"), native_libs::com_error);
}

// Only the external-control window tells; the speech object is never asked.
TEST_F(WindowEyesTest, RunningWhileTheExternalControlWindowExists) {
    const auto window_eyes = start();
    EXPECT_FALSE(window_eyes->is_active());
    // Each of these two windows matches only the class or only the title, so a lookup by one of
    // them alone would wrongly succeed.
    windows.windows[{u"GWMExternalControl", u"Other title"}] = 0x99;
    windows.windows[{u"Other class", u"External Control"}] = 0x98;
    EXPECT_FALSE(window_eyes->is_active());
    windows.windows[{u"GWMExternalControl", u"External Control"}] = 0x1234;
    EXPECT_TRUE(window_eyes->is_active());
    // Three is_active() calls give three lookups: the answer is not kept, so a later start is
    // noticed.
    EXPECT_THAT(windows.calls, ElementsAre("FindWindow(GWMExternalControl, External Control)",
                                           "FindWindow(GWMExternalControl, External Control)",
                                           "FindWindow(GWMExternalControl, External Control)"));
    EXPECT_THAT(reader->calls, IsEmpty());

    windows.failing = true;
    EXPECT_FALSE(window_eyes->is_active());
    // Reset so that the last check depends on the absent window functions alone.
    windows.failing = false;
    const ScopedWindowFunctions unavailable(nullptr);
    EXPECT_FALSE(window_eyes->is_active());
}

}  // namespace
}  // namespace speech_output_test
