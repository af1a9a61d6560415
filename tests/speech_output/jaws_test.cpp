/*
 * Exercises the Jaws back end through a fake COM object and fake window functions, both of which
 * log their calls. Speech goes out as SayString and braille as a RunFunction script call. The
 * running test needs window functions to exist, then probes the object with an empty SayString,
 * and looks for the main window if the answer does not equal true. Errors make the running test
 * false but reach the callers of speak and braille.
 */
#include "speech_output/outputs/jaws.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/platform_info.h"
#include "speech_output/screen_reader_object_test.h"

namespace speech_output_test {
namespace {

using native_libs::ComValue;
using speech_output::ScopedWindowFunctions;
using speech_output::outputs::Jaws;
using speech_output::outputs::Options;
using testing::ElementsAre;
using testing::IsEmpty;

class JawsTest : public ScreenReaderObjectTest<Jaws> {
protected:
    // The reader answers to the second ProgID, so every start passes over FreedomSci.JawsApi
    // first.
    std::unique_ptr<Jaws> start() { return start_as("jfwapi"); }
};

TEST_F(JawsTest, SecondProgIdIsTriedAndTheBaseRan) {
    const common::ScopedPlatformOverride platform({"Windows", 32});
    const auto jaws = start();
    EXPECT_EQ(jaws->object(), reader);
    EXPECT_THAT(kit.calls, ElementsAre("is_readonly", "EnsureDispatch FreedomSci.JawsApi", "EnsureDispatch jfwapi"));
    EXPECT_EQ(Jaws::settings.name, "jaws");
    EXPECT_EQ(Jaws::settings.priority, 100);
    EXPECT_EQ(jaws->is_32bit(), true);
    EXPECT_EQ(jaws->lib(), nullptr);
    EXPECT_EQ(jaws->is_system_output(), false);
    // Construction sends nothing to the reader; the probe waits for is_active.
    EXPECT_THAT(reader->calls, IsEmpty());
}

TEST_F(JawsTest, ActivationFailuresBecomeAnOutputErrorWithoutAMessage) {
    expect_activation_failures_become_a_bare_output_error("FreedomSci.JawsApi");
}

TEST_F(JawsTest, ADamagedCacheIsRetriedOnceAndThenReachesTheCaller) {
    // The second round begins again at the first ProgID instead of going on to jfwapi, which is
    // why FreedomSci.JawsApi appears twice.
    expect_a_damaged_cache_is_retried_once(
        "FreedomSci.JawsApi", "jfwapi",
        {"is_readonly", "EnsureDispatch FreedomSci.JawsApi", "forget_generated_wrappers", "is_readonly",
         "EnsureDispatch FreedomSci.JawsApi", "EnsureDispatch jfwapi"});
}

TEST_F(JawsTest, SpeakPutsSixBlanksBeforeTheTextAndPassesInterrupt) {
    const auto jaws = start();
    jaws->speak("Battery half charged.");
    jaws->speak("Now.", Options{.interrupt = true});
    EXPECT_THAT(reader->calls, ElementsAre("SayString(\"      Battery half charged.\", false)",
                                           "SayString(\"      Now.\", true)"));
}

TEST_F(JawsTest, BrailleMakesEveryDoubleQuoteAnApostrophe) {
    const auto jaws = start();
    // The text sits inside a quoted argument of a script call, where a double quote would end the
    // string early. So "hi" becomes 'hi', while the backslash and parentheses pass unchanged.
    // Interrupt has no effect on braille.
    jaws->braille(R"(He said "hi" \ (twice) "")", Options{.interrupt = true});
    // An empty text is still sent, as an empty quoted argument.
    jaws->braille("");
    EXPECT_THAT(reader->calls, ElementsAre(R"x(RunFunction("BrailleString("He said 'hi' \ (twice) ''")"))x",
                                           R"x(RunFunction("BrailleString("")"))x"));
}

TEST_F(JawsTest, FailuresOfTheObjectReachSpeakAndBrailleCallers) {
    const auto jaws = start();
    reader->failing = {"SayString", "RunFunction"};
    EXPECT_THROW(jaws->speak("x"), native_libs::com_error);
    EXPECT_THROW(jaws->braille("x"), native_libs::com_error);
}

// The probe's answer is compared with true: a truth value, 1 and 1.0 are equal to it, while
// VARIANT_TRUE read as a plain integer (-1) is not. When it is not, the main window decides.
TEST_F(JawsTest, RunningWhenTheProbeEqualsTrueOrTheMainWindowExists) {
    const auto jaws = start();
    // The last column tells whether the window lookup may happen: a probe equal to true settles
    // the matter, so no lookup follows. The integer 2 and the string "1" do not equal true, and an
    // empty value does not either, so those rows depend on the window.
    const struct {
        ComValue answer;
        bool window;
        bool running;
        bool window_asked;
    } cases[] = {
        {true, false, true, false},          {std::int32_t{1}, false, true, false},
        {1.0, false, true, false},           {std::int32_t{-1}, false, false, true},
        {std::int32_t{-1}, true, true, true}, {false, true, true, true},
        {false, false, false, true},         {std::int32_t{0}, false, false, true},
        {std::int32_t{2}, false, false, true}, {std::string("1"), false, false, true},
        {ComValue{}, true, true, true},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(show(test_case.answer) + (test_case.window ? " with window" : ""));
        // The probe is the same method that speaks, called with an empty text and 0, so this
        // answer is what is_active sees.
        reader->answers["SayString"] = test_case.answer;
        windows.windows.clear();
        if (test_case.window) {
            windows.windows[{u"JFWUI2", u"JAWS"}] = 0x1234;
        }
        // Logs are emptied per case, since one Jaws object serves the whole table and is probed
        // anew each time.
        reader->calls.clear();
        windows.calls.clear();
        EXPECT_EQ(jaws->is_active(), test_case.running);
        EXPECT_THAT(reader->calls, ElementsAre("SayString(\"\", 0)"));
        if (test_case.window_asked) {
            EXPECT_THAT(windows.calls, ElementsAre("FindWindow(JFWUI2, JAWS)"));
        } else {
            EXPECT_THAT(windows.calls, IsEmpty());
        }
    }
}

TEST_F(JawsTest, NotRunningWhenTheProbeOrTheLookupFails) {
    const auto jaws = start();
    // The window is there, so a false result can come from the failing probe alone.
    windows.windows[{u"JFWUI2", u"JAWS"}] = 0x1234;
    reader->failing = {"SayString"};
    EXPECT_FALSE(jaws->is_active());
    EXPECT_THAT(windows.calls, IsEmpty());  // a failed probe looks for no window

    reader->failing.clear();
    // The probe now works but does not say true, which leads to the lookup, and the lookup's error
    // becomes false.
    windows.failing = true;
    EXPECT_FALSE(jaws->is_active());
    EXPECT_THAT(windows.calls, ElementsAre("FindWindow(JFWUI2, JAWS)"));
}

TEST_F(JawsTest, NotRunningWithoutWindowFunctionsEvenWhenTheObjectAnswers) {
    const auto jaws = start();
    reader->answers["SayString"] = true;
    {
        // The check for window functions comes before the probe: the object would answer true, yet
        // it is never asked. Leaving the block puts the fixture's functions back.
        const ScopedWindowFunctions unavailable(nullptr);
        EXPECT_FALSE(jaws->is_active());
        EXPECT_THAT(reader->calls, IsEmpty());
    }
    // Asked again at the next call.
    EXPECT_TRUE(jaws->is_active());
}

}  // namespace
}  // namespace speech_output_test
