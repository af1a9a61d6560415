#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/platform_info.h"
#include "speech_output/fake_client_library.h"
#include "speech_output/output_classes.h"
#include "speech_output/outputs/auto.h"
#include "speech_output/outputs/dolphin.h"
#include "speech_output/outputs/nvda.h"
#include "speech_output/outputs/pc_talker.h"
#include "speech_output/outputs/system_access.h"
#include "speech_output/outputs/zdsr.h"

// The client-library back ends over the fakes of fake_screen_reader_client.cpp, which the build
// lays out beside this program under the screen readers' own file names: on Linux as shared
// objects, under Wine as real DLLs loaded by the Windows loader. Each log line starts with the
// file that received the call, so a line also proves which library the bitness chose.
namespace speech_output_test {
namespace {

using speech_output::outputs::Auto;
using speech_output::outputs::Dolphin;
using speech_output::outputs::NVDA;
using speech_output::outputs::Options;
using speech_output::outputs::Output;
using speech_output::outputs::output_class;
using speech_output::outputs::PCTalker;
using speech_output::outputs::SystemAccess;
using speech_output::outputs::ZDSR;
using testing::ElementsAre;

constexpr Options interrupting{.interrupt = true};

std::vector<std::string> lines_of(const FakeClientLog& log) {
    std::vector<std::string> lines;
    std::istringstream text(log.lines());
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

// From now on the back end's library answers `value` from `export_name`.
void script(const Output& backend, const char* export_name, std::int32_t value) {
    backend.library().call("fake_answer", {std::string(export_name), value});
}

class ScreenReaderClientsTest : public testing::Test {
protected:
    FakeClientLog log;
};

class SixtyFourBitTest : public ScreenReaderClientsTest {
    const common::ScopedPlatformOverride platform{{"Windows", 64}};
};

// The bitness is only claimed: the fakes under the 32-bit names are of this process's own kind,
// so these tests show which file is chosen and what it receives, not a 32-bit call.
class ThirtyTwoBitTest : public ScreenReaderClientsTest {
    const common::ScopedPlatformOverride platform{{"Windows", 32}};
};

TEST_F(SixtyFourBitTest, NvdaReceivesWideTextAndCancelsBeforeAnInterruptingSentence) {
    NVDA nvda;
    log.attach(nvda.library());
    EXPECT_TRUE(nvda.is_active());
    script(nvda, "nvdaController_testIfRunning", 1);
    EXPECT_FALSE(nvda.is_active());
    nvda.speak("Akku halb geladen \xe3\x81\x82 \xf0\x9f\x94\x8b", interrupting);
    nvda.speak("Battery half charged.");
    nvda.braille("50 %");
    EXPECT_THAT(lines_of(log),
                ElementsAre("nvdaControllerClient64.dll: nvdaController_testIfRunning()",
                            "nvdaControllerClient64.dll: nvdaController_testIfRunning()",
                            "nvdaControllerClient64.dll: nvdaController_cancelSpeech()",
                            "nvdaControllerClient64.dll: nvdaController_speakText(u\"Akku halb geladen "
                            "\xe3\x81\x82 \xf0\x9f\x94\x8b\")",
                            "nvdaControllerClient64.dll: nvdaController_speakText(u\"Battery half charged.\")",
                            "nvdaControllerClient64.dll: nvdaController_brailleMessage(u\"50 %\")"));
}

// Exact code page 932 codes, one question mark per character without one (no best fit: é is
// not "e", ¥ is not the backslash's 5C), and a character outside the BMP is one mark, not two.
TEST_F(SixtyFourBitTest, PcTalkerReceivesCodePage932BytesWithTheCConvention) {
    PCTalker pc_talker;
    log.attach(pc_talker.library());
    EXPECT_TRUE(pc_talker.is_active());
    script(pc_talker, "PCTKStatus", 0);
    EXPECT_FALSE(pc_talker.is_active());
    const struct {
        const char* text;
        const char* received;
    } cases[] = {
        {"Battery half charged.", "b\"Battery half charged.\""},
        {"\xe3\x81\x82", "b\"\\x82\\xa0\""},                                      // あ
        {"\xc3\xa9\xe2\x82\xac\xc2\xa5\xf0\x9f\x94\x8b", "b\"????\""},           // é € ¥ 🔋
        {"\xe3\x83\x90\xe3\x83\x83\xe3\x83\x86\xe3\x83\xaa", "b\"\\x83o\\x83b\\x83e\\x83\\x8a\""},  // バッテリ
        {"", "b\"\""},
    };
    std::vector<std::string> expected = {"pctkusr64.dll: PCTKStatus()", "pctkusr64.dll: PCTKStatus()"};
    for (const auto& test_case : cases) {
        pc_talker.speak(test_case.text);
        expected.push_back("pctkusr64.dll: PCTKPRead(" + std::string(test_case.received) + ", 0, 1)");
    }
    pc_talker.speak("x", interrupting);
    expected.push_back("pctkusr64.dll: PCTKVReset()");
    expected.push_back("pctkusr64.dll: PCTKPRead(b\"x\", 0, 1)");
    EXPECT_EQ(lines_of(log), expected);
}

// InitTTS gets a pointer to an empty wide string (a null pointer would log as null), once.
TEST_F(SixtyFourBitTest, ZdsrInitialisesOnceAndPassesTheInterruptAlong) {
    ZDSR zdsr;
    log.attach(zdsr.library());
    EXPECT_TRUE(zdsr.is_active());
    script(zdsr, "GetSpeakState", 2);
    EXPECT_FALSE(zdsr.is_active());
    zdsr.speak("Battery half charged.");
    zdsr.speak("\xe3\x81\x82 \xf0\x9f\x94\x8b", interrupting);
    zdsr.silence();
    EXPECT_THAT(lines_of(log), ElementsAre("ZDSRAPI_x64.dll: InitTTS(0, u\"\")", "ZDSRAPI_x64.dll: GetSpeakState()",
                                           "ZDSRAPI_x64.dll: GetSpeakState()",
                                           "ZDSRAPI_x64.dll: Speak(u\"Battery half charged.\", 0)",
                                           "ZDSRAPI_x64.dll: Speak(u\"\xe3\x81\x82 \xf0\x9f\x94\x8b\", 1)",
                                           "ZDSRAPI_x64.dll: StopSpeak()"));

    // Another instance initialises for itself, before its first call of any kind.
    ZDSR fresh;
    fresh.silence();
    const std::vector<std::string> lines = lines_of(log);
    EXPECT_THAT(std::vector(lines.end() - 2, lines.end()),
                ElementsAre("ZDSRAPI_x64.dll: InitTTS(0, u\"\")", "ZDSRAPI_x64.dll: StopSpeak()"));
}

TEST_F(SixtyFourBitTest, SystemAccessAndDolphinHaveNoLibraryAndStayInactive) {
    SystemAccess system_access;
    Dolphin dolphin;
    EXPECT_EQ(system_access.lib(), nullptr);
    EXPECT_EQ(dolphin.lib(), nullptr);
    EXPECT_FALSE(system_access.is_active());
    EXPECT_FALSE(dolphin.is_active());
    EXPECT_NO_THROW(system_access.speak("x"));
    EXPECT_NO_THROW(dolphin.speak("x"));
    EXPECT_THROW(system_access.braille("x"), common::AttributeError);
    EXPECT_THROW(dolphin.silence(), common::AttributeError);
}

TEST_F(ThirtyTwoBitTest, ThirtyTwoBitLibrariesAreLoadedByTheirOwnNames) {
    NVDA nvda;
    SystemAccess system_access;
    Dolphin dolphin;
    for (const Output* backend : {static_cast<const Output*>(&nvda), static_cast<const Output*>(&system_access),
                                  static_cast<const Output*>(&dolphin)}) {
        log.attach(backend->library());
    }
    nvda.speak("a");
    system_access.speak("\xe3\x81\x82", interrupting);
    system_access.braille("b");
    // The length is the wide buffer's size in bytes with its NUL: a character outside the BMP is
    // two UTF-16 units.
    dolphin.speak("a\xf0\x9f\x94\x8b", interrupting);
    EXPECT_THAT(lines_of(log), ElementsAre("nvdaControllerClient32.dll: nvdaController_speakText(u\"a\")",
                                           "saapi32.dll: SA_IsRunning()", "saapi32.dll: SA_SayW(u\"\xe3\x81\x82\")",
                                           "saapi32.dll: SA_BrlShowTextW(u\"b\")", "dolapi.dll: DolAccess_Action(141)",
                                           "dolapi.dll: DolAccess_GetSystem()",
                                           "dolapi.dll: DolAccess_Command(u\"a\xf0\x9f\x94\x8b\", 8, 1)"));
}

// System Access (priority 99) is asked before everything; Dolphin, NVDA, PC Talker and ZDSR share
// 100 and keep the load order, in which NVDA comes before Dolphin.
TEST_F(ThirtyTwoBitTest, AutoAsksSystemAccessFirstThenTheLoadOrder) {
    Auto automatic(speech_output::by_priority({output_class<NVDA>(), output_class<SystemAccess>(),
                                               output_class<Dolphin>(), output_class<PCTalker>(),
                                               output_class<ZDSR>()}));
    ASSERT_EQ(automatic.outputs().size(), 5u);
    for (const auto& backend : automatic.outputs()) {
        log.attach(backend->library());
    }
    const auto& system_access = *automatic.outputs()[0];
    const auto& nvda = *automatic.outputs()[1];
    const auto& dolphin = *automatic.outputs()[2];
    const auto& pc_talker = *automatic.outputs()[3];

    std::vector<std::string> expected;
    const auto turn = [&](std::initializer_list<const char*> lines) {
        automatic.output("Battery half charged.");
        expected.insert(expected.end(), lines.begin(), lines.end());
        EXPECT_EQ(lines_of(log), expected);
    };
    // System Access asks again inside its speak.
    turn({"saapi32.dll: SA_IsRunning()", "saapi32.dll: SA_IsRunning()",
          "saapi32.dll: SA_SayW(u\"Battery half charged.\")"});
    script(system_access, "SA_IsRunning", 0);
    turn({"saapi32.dll: SA_IsRunning()", "nvdaControllerClient32.dll: nvdaController_testIfRunning()",
          "nvdaControllerClient32.dll: nvdaController_speakText(u\"Battery half charged.\")"});
    script(nvda, "nvdaController_testIfRunning", -1);
    turn({"saapi32.dll: SA_IsRunning()", "nvdaControllerClient32.dll: nvdaController_testIfRunning()",
          "dolapi.dll: DolAccess_GetSystem()", "dolapi.dll: DolAccess_GetSystem()",
          "dolapi.dll: DolAccess_Command(u\"Battery half charged.\", 44, 1)"});
    script(dolphin, "DolAccess_GetSystem", 2);
    turn({"saapi32.dll: SA_IsRunning()", "nvdaControllerClient32.dll: nvdaController_testIfRunning()",
          "dolapi.dll: DolAccess_GetSystem()", "pctkusr.dll: PCTKStatus()",
          "pctkusr.dll: PCTKPRead(b\"Battery half charged.\", 0, 1)"});
    script(pc_talker, "PCTKStatus", 0);
    turn({"saapi32.dll: SA_IsRunning()", "nvdaControllerClient32.dll: nvdaController_testIfRunning()",
          "dolapi.dll: DolAccess_GetSystem()", "pctkusr.dll: PCTKStatus()", "ZDSRAPI.dll: InitTTS(0, u\"\")",
          "ZDSRAPI.dll: GetSpeakState()", "ZDSRAPI.dll: Speak(u\"Battery half charged.\", 0)"});
}

}  // namespace
}  // namespace speech_output_test
