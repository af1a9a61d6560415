/*
 * Drives the JAWS and Window-Eyes back ends through real COM activation and real window lookups.
 * Each test registers a fake server under a ProgID, builds the back end, calls it, and compares
 * the log the fake object kept, which includes the VARIANT type of each argument. Short-lived
 * hidden windows play the screen reader's own window, so their scopes decide what is_active can
 * find.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include "speech_output/outputs/jaws.h"
#include "speech_output/outputs/window_eyes.h"
#include "speech_output/scoped_top_level_window_windows.h"
#include "speech_output/window_functions.h"
#include "support/com_registration_windows.h"

// The JAWS and Window-Eyes back ends with real COM activation of a fake automation server, and
// the real FindWindowW, under Wine on the test machines.
namespace speech_output_test {
namespace {

using speech_output::outputs::Jaws;
using speech_output::outputs::Options;
using speech_output::outputs::OutputError;
using speech_output::outputs::WindowEyes;
using test_support::ScopedFakeServerRegistration;

// The registration lasts as long as the returned object, so callers must keep it in a named
// variable while the back end is built.
ScopedFakeServerRegistration register_screen_reader(const wchar_t* prog_id) {
    return ScopedFakeServerRegistration(prog_id, test_support::fake_screen_reader_server_path(),
                                        test_support::fake_screen_reader_class_id);
}

// Every call the object received, one line each, with its arguments' VARIANT types.
std::string log_of(native_libs::AutomationObject& object) {
    return std::get<std::string>(object.get("Log"));
}

TEST(JawsWindowsTest, StartsThroughTheSecondProgIdAndNotWithoutOne) {
    EXPECT_THROW(Jaws(), OutputError);
    {
        // The inner scope ends this registration before the same ProgID is registered again with a
        // typed server.
        const ScopedFakeServerRegistration untyped(L"jfwapi", test_support::untyped_fake_server_path(),
                                                   test_support::untyped_fake_voice_class_id);
        EXPECT_THROW(Jaws(), OutputError);
    }
    const auto registration = register_screen_reader(L"jfwapi");  // "FreedomSci.JawsApi" stays unknown
    const Jaws jaws;
    // Starting up alone sends the object no call that it logs.
    EXPECT_EQ(log_of(*jaws.object()), "");
}

TEST(JawsWindowsTest, SpeechAndBrailleReachTheObjectAsTypedArguments) {
    const auto registration = register_screen_reader(L"jfwapi");
    Jaws jaws;
    jaws.speak("Battery half charged.");
    jaws.speak("Now.", Options{.interrupt = true});
    jaws.braille("say \"hi\" (twice)");
    // The text arrives with six spaces in front. The flag is the interrupt as a VARIANT_BOOL,
    // where true is -1. For braille the text sits inside a quoted script argument, so its own
    // double quotes become single ones.
    EXPECT_EQ(log_of(*jaws.object()), "SayString VT_BSTR:      Battery half charged.|VT_BOOL:0\n"
                                      "SayString VT_BSTR:      Now.|VT_BOOL:-1\n"
                                      "RunFunction VT_BSTR:BrailleString(\"say 'hi' (twice)\")\n");
}

TEST(JawsWindowsTest, RunningWhenTheProbeAnswersTrueOrTheMainWindowExists) {
    const auto registration = register_screen_reader(L"jfwapi");
    Jaws jaws;
    EXPECT_FALSE(jaws.is_active());  // the probe answers VARIANT_FALSE and there is no window
    {
        // The probe still answers false here, so the window alone makes the result true.
        const ScopedTopLevelWindow window(L"JFWUI2", L"JAWS");
        EXPECT_TRUE(jaws.is_active());
    }
    EXPECT_FALSE(jaws.is_active());
    jaws.object()->put("SayStringAnswer", std::int32_t{-1});  // VT_I4 -1 is not true
    EXPECT_FALSE(jaws.is_active());
    jaws.object()->put("SayStringAnswer", true);  // VT_BOOL VARIANT_TRUE is
    EXPECT_TRUE(jaws.is_active());
    jaws.object()->put("SayStringAnswer", std::int32_t{1});  // and so is VT_I4 1
    EXPECT_TRUE(jaws.is_active());
    // The probe is SayString with empty text and an integer 0, unlike the boolean of real speech.
    // Six is_active calls give six probes, so the object is asked even while the window exists.
    const std::string probe = "SayString VT_BSTR:|VT_I4:0\n";
    EXPECT_EQ(log_of(*jaws.object()), probe + probe + probe + probe + probe + probe);
}

TEST(WindowEyesWindowsTest, SpeaksAndSilencesThroughTheRegisteredObject) {
    EXPECT_THROW(WindowEyes(), OutputError);
    const auto registration = register_screen_reader(L"gwspeak.speak");
    WindowEyes window_eyes;
    window_eyes.speak("Battery half charged.");
    window_eyes.speak("Now.", Options{.interrupt = true});
    window_eyes.silence();
    window_eyes.braille("not shown");
    // The first Silence comes from the interrupting speak and precedes its sentence; the second is
    // the explicit call. Braille adds no line.
    EXPECT_EQ(log_of(*window_eyes.object()), "SpeakString VT_BSTR:Battery half charged.\n"
                                             "Silence\n"
                                             "SpeakString VT_BSTR:Now.\n"
                                             "Silence\n");
}

TEST(WindowEyesWindowsTest, RunningOnlyWhileTheExternalControlWindowExists) {
    const auto registration = register_screen_reader(L"gwspeak.speak");
    WindowEyes window_eyes;
    EXPECT_FALSE(window_eyes.is_active());
    {
        // Right class, wrong title: both must match. The two windows have separate scopes because
        // one process cannot register the same class name twice at once.
        const ScopedTopLevelWindow other_title(L"GWMExternalControl", L"Window-Eyes");
        EXPECT_FALSE(window_eyes.is_active());
    }
    {
        const ScopedTopLevelWindow window(L"GWMExternalControl", L"External Control");
        EXPECT_TRUE(window_eyes.is_active());
    }
    EXPECT_FALSE(window_eyes.is_active());
    EXPECT_EQ(log_of(*window_eyes.object()), "");  // the object is never asked
}

TEST(WindowFunctionsWindowsTest, FindsAHiddenTopLevelWindowByExactClassAndTitle) {
    speech_output::WindowFunctions* functions = speech_output::window_functions();
    // An assertion that ends the test, since the pointer is used right after it.
    ASSERT_NE(functions, nullptr);
    std::uintptr_t found = 0;
    {
        const ScopedTopLevelWindow window(L"Brenvik\u00e9\u20ac", L"Fen\u00eatre \u2713 \U0001F50B");
        // The names mix accented letters with U+1F50B, which takes two UTF-16 units, so a lossy
        // conversion would miss the window.
        found = functions->find_window(u"Brenvik\u00e9\u20ac", u"Fen\u00eatre \u2713 \U0001F50B");
        EXPECT_EQ(found, reinterpret_cast<std::uintptr_t>(window.handle()));
        // Differs from the real title in one letter, e for ê; the next lookup gives just the
        // beginning of the class name. Neither may match.
        EXPECT_EQ(functions->find_window(u"Brenvik\u00e9\u20ac", u"Fenetre \u2713 \U0001F50B"), 0u);
        EXPECT_EQ(functions->find_window(u"Brenvik", u"Fen\u00eatre \u2713 \U0001F50B"), 0u);
    }
    EXPECT_NE(found, 0u);
    // The same lookup that succeeded above now gives 0, because the window was destroyed with its
    // scope.
    EXPECT_EQ(functions->find_window(u"Brenvik\u00e9\u20ac", u"Fen\u00eatre \u2713 \U0001F50B"), 0u);
}

}  // namespace
}  // namespace speech_output_test
