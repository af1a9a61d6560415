/*
 * Checks the ZDSR output against a recording client library installed in place of the real DLL.
 * The output loads and initialises the client on first use, not on construction, and the tests
 * follow that state through is_loaded(). The library's answers, failing and exports members steer
 * each call, and its calls member shows what arrived. Failures turn into "not running" in
 * is_active() but reach the caller from speak() and silence().
 */
#include "speech_output/outputs/zdsr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/platform_info.h"
#include "speech_output/recording_client_library.h"

namespace speech_output_test {
namespace {

using speech_output::outputs::Options;
using speech_output::outputs::ZDSR;
using testing::ElementsAre;
using testing::IsEmpty;

class ZDSRTest : public testing::Test {
protected:
    std::shared_ptr<RecordingClientLibrary> library = std::make_shared<RecordingClientLibrary>(
        std::set<std::string>{"InitTTS", "GetSpeakState", "Speak", "StopSpeak"});
    // Must stay below library: members are initialised in declaration order, and this one is built
    // from it.
    ScopedRecordingLibrary installed{library};
};

// The class declares types for "speak", which the library does not export under that case, so
// every export takes the default rules: only the back end's own care keeps text wide.
TEST_F(ZDSRTest, LoadsTheClientOfTheProcesssBitnessForStandardCallDeclaringNothing) {
    for (const auto& [bits, libname] : {std::pair{32, "ZDSRAPI.dll"}, {64, "ZDSRAPI_x64.dll"}}) {
        SCOPED_TRACE(bits);
        const common::ScopedPlatformOverride platform({"Windows", bits});
        // Drops the name recorded in the previous round, so each round sees exactly one opened
        // library.
        installed.opened.clear();
        const ZDSR zdsr;
        EXPECT_THAT(installed.opened, ElementsAre(libname));
        EXPECT_FALSE(library->cdll);
        EXPECT_THAT(library->declared, IsEmpty());
        EXPECT_FALSE(zdsr.is_loaded());
    }
    EXPECT_EQ(ZDSR::settings.name, "ZDSR");
    EXPECT_EQ(ZDSR::settings.priority, 100);
}

TEST_F(ZDSRTest, TheFirstRunningTestInitialisesOnceAndTwoMeansNotRunning) {
    ZDSR zdsr;
    library->answers["InitTTS"] = -1;  // not looked at
    // Only 2 means not running; even the negative answer counts as running.
    for (const auto& [answer, running] : {std::pair{2, false}, {0, true}, {1, true}, {3, true}, {-1, true}}) {
        SCOPED_TRACE(answer);
        library->answers["GetSpeakState"] = answer;
        EXPECT_EQ(zdsr.is_active(), running);
    }
    EXPECT_TRUE(zdsr.is_loaded());
    // Five is_active() calls share one InitTTS and ask for the state afresh each time.
    EXPECT_THAT(library->calls, ElementsAre("InitTTS(0, u\"\")", "GetSpeakState()", "GetSpeakState()",
                                            "GetSpeakState()", "GetSpeakState()", "GetSpeakState()"));
}

TEST_F(ZDSRTest, AFailedInitialisationAnswersNotRunningAndIsTriedAgainAtTheNextCall) {
    ZDSR zdsr;
    // A missing export gives AttributeError, while an export that fails when called gives OSError
    // below; neither marks the output as loaded.
    library->exports.erase("InitTTS");
    EXPECT_FALSE(zdsr.is_active());
    EXPECT_FALSE(zdsr.is_active());
    EXPECT_THROW(zdsr.speak("text"), common::AttributeError);
    EXPECT_THROW(zdsr.silence(), common::AttributeError);
    EXPECT_FALSE(zdsr.is_loaded());

    library->exports.insert("InitTTS");
    library->failing = {"InitTTS"};
    EXPECT_FALSE(zdsr.is_active());
    EXPECT_THROW(zdsr.speak("text"), common::OSError);
    EXPECT_FALSE(zdsr.is_loaded());

    library->failing.clear();
    EXPECT_TRUE(zdsr.is_active());
    EXPECT_TRUE(zdsr.is_loaded());
    // Only calls that reached an export are recorded: the two that failed, then the one that
    // returned.
    EXPECT_THAT(library->calls,
                ElementsAre("InitTTS(0, u\"\")", "InitTTS(0, u\"\")", "InitTTS(0, u\"\")", "GetSpeakState()"));
}

TEST_F(ZDSRTest, FailuresOfTheRunningTestAnswerNotRunning) {
    ZDSR zdsr;
    library->failing = {"GetSpeakState"};
    EXPECT_FALSE(zdsr.is_active());
    // The second kind of failure: the export is now absent instead of failing when called.
    library->exports.erase("GetSpeakState");
    EXPECT_FALSE(zdsr.is_active());
}

// Every text reaches the library as UTF-16 (shown u"..."); bytes would show as b"...".
TEST_F(ZDSRTest, SpeaksWideTextHandingTheInterruptToTheLibraryAndInitialisingFirstWhenFresh) {
    ZDSR zdsr;
    zdsr.speak("Battery half charged.");
    // The interrupt travels as the second argument, 1, with no StopSpeak before it. U+1F50B lies
    // beyond 16 bits and needs the surrogate pair D83D DD0B in UTF-16.
    zdsr.speak("\u7535\u6c60\u5df2\u5145\u6ee1 \U0001F50B", Options{.interrupt = true});
    // Empty text is passed on, not dropped.
    zdsr.speak("");
    zdsr.silence();
    EXPECT_THAT(library->calls, ElementsAre("InitTTS(0, u\"\")", "Speak(u\"Battery half charged.\", 0)",
                                            "Speak(u\"\u7535\u6c60\u5df2\u5145\u6ee1 \U0001F50B\", 1)",
                                            "Speak(u\"\", 0)", "StopSpeak()"));

    ZDSR fresh;
    library->calls.clear();
    // silence() initialises a fresh output too, so it does not depend on an earlier speak().
    fresh.silence();
    EXPECT_THAT(library->calls, ElementsAre("InitTTS(0, u\"\")", "StopSpeak()"));
}

TEST_F(ZDSRTest, FailuresOfSpeakAndSilenceReachTheCaller) {
    ZDSR zdsr;
    library->failing = {"Speak", "StopSpeak"};
    EXPECT_THROW(zdsr.speak("text"), common::OSError);
    EXPECT_THROW(zdsr.silence(), common::OSError);
    // Initialisation had succeeded, so a later failing call does not undo it.
    EXPECT_TRUE(zdsr.is_loaded());
}

}  // namespace
}  // namespace speech_output_test
