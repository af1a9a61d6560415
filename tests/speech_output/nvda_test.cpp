/*
 * Checks how the NVDA output uses its controller client, with a RecordingClientLibrary in place of
 * the DLL. The fixture installs the recorder before a test builds its NVDA object, so the
 * constructor opens the recorder. A test then scripts answers, failures or missing exports on the
 * library and compares the calls it kept as text lines.
 */
#include "speech_output/outputs/nvda.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/platform_info.h"
#include "speech_output/recording_client_library.h"

namespace speech_output_test {
namespace {

using speech_output::ArgType;
using speech_output::outputs::NVDA;
using speech_output::outputs::Options;
using testing::ElementsAre;

class NVDATest : public testing::Test {
protected:
    // Declared before `installed`, which is built from it. These four exports are all the library
    // has; a call to another name throws AttributeError.
    std::shared_ptr<RecordingClientLibrary> library = std::make_shared<RecordingClientLibrary>(std::set<std::string>{
        "nvdaController_testIfRunning", "nvdaController_brailleMessage", "nvdaController_speakText",
        "nvdaController_cancelSpeech"});
    ScopedRecordingLibrary installed{library};
};

TEST_F(NVDATest, LoadsTheClientOfTheProcesssBitnessAndDeclaresItsWideStringExports) {
    for (const int bits : {32, 64}) {
        SCOPED_TRACE(bits);
        // The constructor picks the file name, so the bitness is set first: 64 gives
        // nvdaControllerClient64.dll.
        const common::ScopedPlatformOverride platform({"Windows", bits});
        installed.opened.clear();
        const NVDA nvda;
        EXPECT_THAT(installed.opened, ElementsAre("nvdaControllerClient" + std::to_string(bits) + ".dll"));
        EXPECT_FALSE(library->cdll);
        // The whole map is compared: the running test and the cancel take no arguments and must
        // stay undeclared.
        EXPECT_EQ(library->declared, (std::map<std::string, std::vector<ArgType>>{
                                         {"nvdaController_brailleMessage", {ArgType::wide_string}},
                                         {"nvdaController_speakText", {ArgType::wide_string}}}));
    }
    EXPECT_EQ(NVDA::settings.name, "NVDA");
    EXPECT_EQ(NVDA::settings.priority, 100);
    EXPECT_FALSE(NVDA::settings.system_output);
}

TEST_F(NVDATest, RunsExactlyWhenTheControllerAnswersZero) {
    NVDA nvda;
    // Zero alone means running; 1, -1 and 2 rule out a check of the sign or of the lowest bit.
    for (const auto& [answer, running] : {std::pair{0, true}, {1, false}, {-1, false}, {2, false}}) {
        SCOPED_TRACE(answer);
        library->answers["nvdaController_testIfRunning"] = answer;
        EXPECT_EQ(nvda.is_active(), running);
    }
}

TEST_F(NVDATest, AFailingOrMissingRunningTestAnswersNotRunning) {
    NVDA nvda;
    library->failing.insert("nvdaController_testIfRunning");
    EXPECT_FALSE(nvda.is_active());
    // The export is still in `failing`, but the recorder looks for a missing export first, so this
    // call throws AttributeError instead of OSError. is_active turns both into false.
    library->exports.erase("nvdaController_testIfRunning");
    EXPECT_FALSE(nvda.is_active());
}

TEST_F(NVDATest, SpeaksAndBraillesTheTextAsWideStringsCancellingFirstOnInterrupt) {
    NVDA nvda;
    nvda.speak("Battery half charged.");
    nvda.speak("Akku zu 50 % geladen – gut", Options{.interrupt = true});
    // Interrupt adds no cancel for braille: the last nvdaController_cancelSpeech line below comes
    // from silence.
    nvda.braille("Battery 3 quarters charged.", Options{.interrupt = true});
    nvda.silence();
    EXPECT_THAT(library->calls, ElementsAre("nvdaController_speakText(u\"Battery half charged.\")",
                                            "nvdaController_cancelSpeech()",
                                            "nvdaController_speakText(u\"Akku zu 50 % geladen – gut\")",
                                            "nvdaController_brailleMessage(u\"Battery 3 quarters charged.\")",
                                            "nvdaController_cancelSpeech()"));
}

TEST_F(NVDATest, LibraryFailuresReachTheCaller) {
    NVDA nvda;
    library->failing = {"nvdaController_speakText", "nvdaController_brailleMessage"};
    EXPECT_THROW(nvda.speak("text"), common::OSError);
    EXPECT_THROW(nvda.braille("text"), common::OSError);

    // A cancel that fails leaves the text unspoken.
    library->failing = {"nvdaController_cancelSpeech"};
    // The recorder writes a call down before it throws, so the two failed calls above are in the
    // list and have to go.
    library->calls.clear();
    EXPECT_THROW(nvda.speak("text", Options{.interrupt = true}), common::OSError);
    EXPECT_THAT(library->calls, ElementsAre("nvdaController_cancelSpeech()"));

    // The cancel still fails, but a speak without interrupt does not reach it.
    library->exports.erase("nvdaController_speakText");
    EXPECT_THROW(nvda.speak("text"), common::AttributeError);
}

}  // namespace
}  // namespace speech_output_test
