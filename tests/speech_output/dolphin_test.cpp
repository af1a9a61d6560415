/*
 * Drives the Dolphin back end against a recording library that logs each call as text and answers
 * from a script. The platform override is set before Dolphin is built, because the process width
 * decides whether dolapi.dll is opened at all. Speaking with interrupt first sends the silence
 * action, then asks DolAccess_GetSystem, and sends the text when the answer is 1, 4 or 8. The
 * running test turns library failures into false, while silence and the speak command let them
 * through.
 */
#include "speech_output/outputs/dolphin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/platform_info.h"
#include "speech_output/outputs/auto.h"
#include "speech_output/recording_client_library.h"

namespace speech_output_test {
namespace {

using speech_output::ArgType;
using speech_output::outputs::Auto;
using speech_output::outputs::Dolphin;
using speech_output::outputs::Options;
using speech_output::outputs::output_class;
using testing::ElementsAre;
using testing::IsEmpty;

// Dolphin has a 32-bit library only; each test says which process it stands in.
class DolphinTest : public testing::Test {
protected:
    // The fake's export table; tests erase names from it to stand for a library that lacks them.
    std::shared_ptr<RecordingClientLibrary> library = std::make_shared<RecordingClientLibrary>(
        std::set<std::string>{"DolAccess_GetSystem", "DolAccess_Command", "DolAccess_Action"});
    ScopedRecordingLibrary installed{library};
};

TEST_F(DolphinTest, A32BitProcessLoadsTheLibraryAndDeclaresCommandAndAction) {
    const common::ScopedPlatformOverride platform({"Windows", 32});
    const Dolphin dolphin;
    EXPECT_THAT(installed.opened, ElementsAre("dolapi.dll"));
    // The library is opened with the stdcall convention, not the C one.
    EXPECT_FALSE(library->cdll);
    // DolAccess_GetSystem takes no arguments and is absent from the declarations.
    EXPECT_EQ(library->declared, (std::map<std::string, std::vector<ArgType>>{
                                     {"DolAccess_Command", {ArgType::wide_string, ArgType::int32, ArgType::int32}},
                                     {"DolAccess_Action", {ArgType::int32}}}));
    EXPECT_EQ(Dolphin::settings.name, "Dolphin");
    EXPECT_EQ(Dolphin::settings.priority, 100);
}

TEST_F(DolphinTest, A64BitProcessHasNoLibraryAndNeverSpeaks) {
    const common::ScopedPlatformOverride platform({"Windows", 64});
    Dolphin dolphin;
    EXPECT_THAT(installed.opened, IsEmpty());
    EXPECT_EQ(dolphin.lib(), nullptr);
    EXPECT_FALSE(dolphin.is_active());
    // Plain speak returns quietly because the running test comes first and is false. With
    // interrupt, silence runs before that test and needs the library, hence the AttributeError
    // below.
    dolphin.speak("Battery half charged.");
    EXPECT_THROW(dolphin.silence(), common::AttributeError);
    EXPECT_THROW(dolphin.speak("Battery half charged.", Options{.interrupt = true}), common::AttributeError);
    EXPECT_THAT(library->calls, IsEmpty());
}

TEST_F(DolphinTest, RunsForSystemsOneFourAndEightOnly) {
    const common::ScopedPlatformOverride platform({"Windows", 32});
    Dolphin dolphin;
    // The answer is compared with whole values, not tested as bits: 5 is 1 + 4 and 9 is 1 + 8, yet
    // both mean not running.
    for (const auto& [answer, running] : {std::pair{1, true}, {4, true}, {8, true}, {0, false}, {2, false},
                                          {3, false}, {5, false}, {9, false}, {-1, false}}) {
        SCOPED_TRACE(answer);
        library->answers["DolAccess_GetSystem"] = answer;
        EXPECT_EQ(dolphin.is_active(), running);
    }
    // Both a call that fails and an export that is missing count as not running, so callers of
    // is_active need no handler.
    library->failing.insert("DolAccess_GetSystem");
    EXPECT_FALSE(dolphin.is_active());
    library->exports.erase("DolAccess_GetSystem");
    EXPECT_FALSE(dolphin.is_active());
}

// The length is the wide buffer's size in bytes, NUL included: a character outside the Basic
// Multilingual Plane takes two UTF-16 units.
TEST_F(DolphinTest, TheLengthArgumentCountsTheTextsUtf16Bytes) {
    const common::ScopedPlatformOverride platform({"Windows", 32});
    library->answers["DolAccess_GetSystem"] = 1;
    Dolphin dolphin;
    // Size is (units + 1) * 2: 21 letters give 44, an empty text 2, é 4, and the battery sign with
    // its two units 6. The UTF-8 length would be wrong for the last two.
    const struct {
        const char* text;
        const char* command;
    } cases[] = {
        {"Battery half charged.", "DolAccess_Command(u\"Battery half charged.\", 44, 1)"},
        {"", "DolAccess_Command(u\"\", 2, 1)"},
        {"é", "DolAccess_Command(u\"é\", 4, 1)"},
        {"\U0001F50B", "DolAccess_Command(u\"\U0001F50B\", 6, 1)"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.text);
        // Each speak logs its own running test, so the log must start empty for every case.
        library->calls.clear();
        dolphin.speak(test_case.text);
        EXPECT_THAT(library->calls, ElementsAre("DolAccess_GetSystem()", test_case.command));
    }
}

TEST_F(DolphinTest, InterruptSilencesFirstEvenWhenDolphinDoesNotRun) {
    const common::ScopedPlatformOverride platform({"Windows", 32});
    Dolphin dolphin;
    // No answer is scripted yet, so the running test is false and no command follows.
    dolphin.speak("Battery half charged.");
    dolphin.speak("Battery half charged.", Options{.interrupt = true});
    library->answers["DolAccess_GetSystem"] = 4;
    dolphin.speak("Charge monitor enabled.", Options{.interrupt = true});
    // Braille leaves no trace in the log, not even a running test.
    dolphin.braille("not shown");
    EXPECT_THAT(library->calls,
                ElementsAre("DolAccess_GetSystem()", "DolAccess_Action(141)", "DolAccess_GetSystem()",
                            "DolAccess_Action(141)", "DolAccess_GetSystem()",
                            "DolAccess_Command(u\"Charge monitor enabled.\", 48, 1)"));
}

TEST_F(DolphinTest, LibraryFailuresReachTheCaller) {
    const common::ScopedPlatformOverride platform({"Windows", 32});
    library->answers["DolAccess_GetSystem"] = 8;
    {
        // Built while all exports are still there, so the errors come from the calls and not from
        // construction.
        Dolphin dolphin;
        library->failing = {"DolAccess_Command", "DolAccess_Action"};
        EXPECT_THROW(dolphin.speak("text"), common::OSError);
        EXPECT_THROW(dolphin.silence(), common::OSError);
    }
    // Built over a library without the export: skipped while declaring, failing when called.
    library->exports.erase("DolAccess_Command");
    // Without this the failure script would still be in force; now the missing export alone causes
    // the error.
    library->failing.clear();
    Dolphin dolphin;
    EXPECT_THROW(dolphin.speak("text"), common::AttributeError);
}

TEST_F(DolphinTest, ThroughTheAutomaticOutputTheRunningTestIsAskedTwicePerText) {
    const common::ScopedPlatformOverride platform({"Windows", 32});
    library->answers["DolAccess_GetSystem"] = 1;
    Auto automatic({output_class<Dolphin>()});
    automatic.output("Battery half charged.");
    // The first question comes from the automatic output choosing a back end, the second from
    // Dolphin's own speak.
    EXPECT_THAT(library->calls, ElementsAre("DolAccess_GetSystem()", "DolAccess_GetSystem()",
                                            "DolAccess_Command(u\"Battery half charged.\", 44, 1)"));
}

}  // namespace
}  // namespace speech_output_test
