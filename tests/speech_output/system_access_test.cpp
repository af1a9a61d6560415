/*
 * Checks the System Access back end against a recording library that stands in for the real one
 * and writes each call down as text. The tests set the process width first, then build the back
 * end, then steer it through the recorder's answers, failing and exports, and compare the recorded
 * calls. Together they fix when the library is loaded, that speech asks for a running System
 * Access while braille does not, and which failures reach the caller.
 */
#include "speech_output/outputs/system_access.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/platform_info.h"
#include "speech_output/output_classes.h"
#include "speech_output/outputs/auto.h"
#include "speech_output/outputs/nvda.h"
#include "speech_output/recording_client_library.h"

namespace speech_output_test {
namespace {

using speech_output::ArgType;
using speech_output::outputs::Auto;
using speech_output::outputs::NVDA;
using speech_output::outputs::Options;
using speech_output::outputs::output_class;
using speech_output::outputs::SystemAccess;
using testing::ElementsAre;
using testing::IsEmpty;

// System Access has a 32-bit library only; each test says which process it stands in.
class SystemAccessTest : public testing::Test {
protected:
    std::shared_ptr<RecordingClientLibrary> library = std::make_shared<RecordingClientLibrary>(
        std::set<std::string>{"SA_BrlShowTextW", "SA_SayW", "SA_IsRunning"});
    // Declared after library, because members are initialised in order and this one takes the
    // recorder.
    ScopedRecordingLibrary installed{library};
};

TEST_F(SystemAccessTest, A32BitProcessLoadsTheLibraryAndDeclaresItsWideStringExports) {
    // The override must stand before the back end is built, since construction is where the
    // library is opened or left out.
    const common::ScopedPlatformOverride platform({"Windows", 32});
    const SystemAccess system_access;
    EXPECT_THAT(installed.opened, ElementsAre("saapi32.dll"));
    EXPECT_FALSE(library->cdll);
    // SA_IsRunning is not among the declared exports; it is called without arguments.
    EXPECT_EQ(library->declared,
              (std::map<std::string, std::vector<ArgType>>{{"SA_BrlShowTextW", {ArgType::wide_string}},
                                                           {"SA_SayW", {ArgType::wide_string}}}));
    EXPECT_EQ(SystemAccess::settings.name, "System Access");
    EXPECT_EQ(SystemAccess::settings.priority, 99);
}

TEST_F(SystemAccessTest, A64BitProcessHasNoLibraryAndNeverSpeaks) {
    const common::ScopedPlatformOverride platform({"Windows", 64});
    SystemAccess system_access;
    EXPECT_THAT(installed.opened, IsEmpty());
    EXPECT_EQ(system_access.lib(), nullptr);
    EXPECT_FALSE(system_access.is_active());
    // Inactive means the text is dropped quietly, whereas braille does not ask first and so fails
    // on the library that is not there.
    system_access.speak("Battery half charged.");
    EXPECT_THROW(system_access.braille("Battery half charged."), common::AttributeError);
    EXPECT_THAT(library->calls, IsEmpty());
}

TEST_F(SystemAccessTest, AnyNonZeroRunningAnswerCountsAsRunningAndFailuresAsNot) {
    const common::ScopedPlatformOverride platform({"Windows", 32});
    SystemAccess system_access;
    // -1 and 2 show that the answer is compared with zero, not with 1 and not by sign.
    for (const auto& [answer, running] : {std::pair{0, false}, {1, true}, {2, true}, {-1, true}}) {
        SCOPED_TRACE(answer);
        library->answers["SA_IsRunning"] = answer;
        EXPECT_EQ(system_access.is_active(), running);
    }
    library->failing.insert("SA_IsRunning");
    EXPECT_FALSE(system_access.is_active());
    // Two different cases give the same result: above, the export exists and its call fails; here
    // the export itself is gone.
    library->exports.erase("SA_IsRunning");
    EXPECT_FALSE(system_access.is_active());
}

TEST_F(SystemAccessTest, SpeaksOnlyWhileRunningAndIgnoresInterrupt) {
    const common::ScopedPlatformOverride platform({"Windows", 32});
    SystemAccess system_access;
    // No answer is set yet, and that counts as not running: this text leaves a single
    // "SA_IsRunning()" in the calls. The two later texts add a running test and a SA_SayW each,
    // five entries in all, and the interrupt adds none.
    system_access.speak("Battery half charged.");
    library->answers["SA_IsRunning"] = 1;
    system_access.speak("Battery fully charged!");
    system_access.speak("Batterie à moitié chargée.", Options{.interrupt = true});
    EXPECT_THAT(library->calls, ElementsAre("SA_IsRunning()", "SA_IsRunning()", "SA_SayW(u\"Battery fully charged!\")",
                                            "SA_IsRunning()", "SA_SayW(u\"Batterie à moitié chargée.\")"));

    // Without a running test every text is dropped, without an error.
    library->exports.erase("SA_IsRunning");
    // Cleared so that the check below sees the last text alone. An export that is gone leaves no
    // entry, not even for the running test.
    library->calls.clear();
    system_access.speak("Battery half charged.");
    EXPECT_THAT(library->calls, IsEmpty());
}

TEST_F(SystemAccessTest, BrailleDoesNotAskWhetherSystemAccessRuns) {
    const common::ScopedPlatformOverride platform({"Windows", 32});
    SystemAccess system_access;
    // SA_IsRunning has no answer here, which would make speak drop the text, yet the braille call
    // goes through.
    system_access.braille("Battery half charged.", Options{.interrupt = true});
    EXPECT_THAT(library->calls, ElementsAre("SA_BrlShowTextW(u\"Battery half charged.\")"));
}

TEST_F(SystemAccessTest, FailuresOfSpeechAndBrailleReachTheCaller) {
    const common::ScopedPlatformOverride platform({"Windows", 32});
    SystemAccess system_access;
    library->answers["SA_IsRunning"] = 1;
    // SA_IsRunning is left out of the failing set: if it failed too, speak would take System
    // Access as not running and drop the text without an error.
    library->failing = {"SA_SayW", "SA_BrlShowTextW"};
    EXPECT_THROW(system_access.speak("text"), common::OSError);
    EXPECT_THROW(system_access.braille("text"), common::OSError);
}

// The automatic output asks first, and speak asks again: two running tests, one text. NVDA,
// asked after System Access, is not reached while System Access runs.
TEST_F(SystemAccessTest, ThroughTheAutomaticOutputItIsAskedBeforeNVDAAndTwicePerText) {
    const common::ScopedPlatformOverride platform({"Windows", 32});
    // Both back ends write to the same recorder, so one list shows the order of calls across them.
    library->exports.insert({"nvdaController_testIfRunning", "nvdaController_speakText"});
    library->answers["SA_IsRunning"] = 1;
    // NVDA is listed first on purpose: System Access is asked first because of by_priority, not
    // because of its place in the list.
    Auto automatic(speech_output::by_priority({output_class<NVDA>(), output_class<SystemAccess>()}));
    automatic.output("Battery half charged.");
    EXPECT_THAT(library->calls,
                ElementsAre("SA_IsRunning()", "SA_IsRunning()", "SA_SayW(u\"Battery half charged.\")"));

    // With 0 System Access is asked once and passed over. The running test of NVDA has no answer
    // set, and for NVDA that counts as running, unlike for System Access.
    library->answers["SA_IsRunning"] = 0;
    library->calls.clear();
    automatic.output("Battery fully charged!");
    EXPECT_THAT(library->calls, ElementsAre("SA_IsRunning()", "nvdaController_testIfRunning()",
                                            "nvdaController_speakText(u\"Battery fully charged!\")"));
}

}  // namespace
}  // namespace speech_output_test
