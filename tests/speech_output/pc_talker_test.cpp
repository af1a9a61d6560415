/*
 * Checks how the PC Talker output uses its client library, with a RecordingClientLibrary in place
 * of the DLL. The fixture installs the recorder first, each test builds a PCTalker that opens it,
 * and the expected calls are compared as text lines that show the encoded bytes.
 */
#include "speech_output/outputs/pc_talker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/platform_info.h"
#include "speech_output/recording_client_library.h"

namespace speech_output_test {
namespace {

using speech_output::ArgType;
using speech_output::outputs::Options;
using speech_output::outputs::PCTalker;
using testing::ElementsAre;

class PCTalkerTest : public testing::Test {
protected:
    std::shared_ptr<RecordingClientLibrary> library =
        std::make_shared<RecordingClientLibrary>(std::set<std::string>{"PCTKStatus", "PCTKPRead", "PCTKVReset"});
    ScopedRecordingLibrary installed{library};
};

TEST_F(PCTalkerTest, LoadsTheClientOfTheProcesssBitnessForTheCConvention) {
    for (const auto& [bits, libname] : {std::pair{32, "pctkusr.dll"}, {64, "pctkusr64.dll"}}) {
        SCOPED_TRACE(bits);
        const common::ScopedPlatformOverride platform({"Windows", bits});
        installed.opened.clear();
        const PCTalker pc_talker;
        EXPECT_THAT(installed.opened, ElementsAre(libname));
        EXPECT_TRUE(library->cdll);
        // Only PCTKPRead takes parameters, so it alone is declared.
        EXPECT_EQ(library->declared, (std::map<std::string, std::vector<ArgType>>{
                                         {"PCTKPRead", {ArgType::byte_string, ArgType::int32, ArgType::int32}}}));
    }
    EXPECT_EQ(PCTalker::settings.name, "PC Talker");
    EXPECT_EQ(PCTalker::settings.priority, 100);
}

TEST_F(PCTalkerTest, RunsWhenTheStatusIsNotZeroAndItsFailuresReachTheCaller) {
    PCTalker pc_talker;
    // The reverse of NVDA's test: zero means not running, and every other answer, -1 included,
    // means running.
    for (const auto& [answer, running] : {std::pair{0, false}, {1, true}, {2, true}, {-1, true}}) {
        SCOPED_TRACE(answer);
        library->answers["PCTKStatus"] = answer;
        EXPECT_EQ(pc_talker.is_active(), running);
    }
    // Unlike NVDA's is_active, this one lets the exception out instead of answering false.
    library->failing.insert("PCTKStatus");
    EXPECT_THROW(pc_talker.is_active(), common::OSError);
    library->exports.erase("PCTKStatus");
    EXPECT_THROW(pc_talker.is_active(), common::AttributeError);
}

// Sent whether or not PC Talker runs: the caller asks is_active.
TEST_F(PCTalkerTest, SpeaksInCodePage932WithoutAskingWhetherItRunsResettingFirstOnInterrupt) {
    PCTalker pc_talker;
    pc_talker.speak("Battery half charged.");
    // U+3042 becomes the two bytes 82 A0 in code page 932; the accented e has no place there and
    // becomes a question mark.
    pc_talker.speak("\u3042 caf\u00e9", Options{.interrupt = true});
    // An empty text is still sent and not skipped.
    pc_talker.speak("");
    pc_talker.silence();
    EXPECT_THAT(library->calls, ElementsAre("PCTKPRead(b\"Battery half charged.\", 0, 1)", "PCTKVReset()",
                                            "PCTKPRead(b\"\\x82\\xa0 caf?\", 0, 1)", "PCTKPRead(b\"\", 0, 1)",
                                            "PCTKVReset()"));
}

TEST_F(PCTalkerTest, LibraryFailuresReachTheCaller) {
    PCTalker pc_talker;
    library->failing = {"PCTKVReset"};
    EXPECT_THROW(pc_talker.silence(), common::OSError);
    EXPECT_THROW(pc_talker.speak("text", Options{.interrupt = true}), common::OSError);
    // One reset comes from silence and one from speak; the failed reset ended speak before
    // PCTKPRead.
    EXPECT_THAT(library->calls, ElementsAre("PCTKVReset()", "PCTKVReset()"));

    library->failing = {"PCTKPRead"};
    EXPECT_THROW(pc_talker.speak("text"), common::OSError);
    // A missing export is noticed before a failing one, so the error changes to AttributeError
    // although the name is still in `failing`.
    library->exports.erase("PCTKPRead");
    EXPECT_THROW(pc_talker.speak("text"), common::AttributeError);
}

}  // namespace
}  // namespace speech_output_test
