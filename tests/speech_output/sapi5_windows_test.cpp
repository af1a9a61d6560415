#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/utf.h"
#include "native_libs/fake_com_kit.h"
#include "speech_output/outputs/auto.h"
#include "speech_output/outputs/com_retry.h"
#include "speech_output/outputs/sapi5.h"
#include "support/com_registration_windows.h"
#include "support/scoped_environment.h"
#include "support/temporary_folder.h"

// The automatic output on Windows with real COM activation, under Wine on the test machines.
namespace speech_output_test {
namespace {

namespace fs = std::filesystem;
using speech_output::outputs::Auto;
using speech_output::outputs::SAPI5;

std::string log_of(const SAPI5& sapi) {
    return std::get<std::string>(sapi.object()->get("Log"));
}

// What the automatic output kept, by name. Here no screen reader has a client library or an
// automation object; System Access and Dolphin, which have no 64-bit library, are kept all the
// same and are never active.
std::vector<std::string> names_of(const Auto& automatic) {
    std::vector<std::string> names;
    for (const auto& backend : automatic.outputs()) {
        names.emplace_back(backend->settings().name);
    }
    return names;
}

// A voice object that gives no type information can be driven by nobody: the automatic output
// is built without it and drops every sentence.
TEST(SAPI5WindowsTest, VoiceWithoutTypeInformationIsLeftOut) {
    const test_support::ScopedFakeServerRegistration registration(
        L"SAPI.SPVoice", test_support::untyped_fake_server_path(), test_support::untyped_fake_voice_class_id);
    Auto automatic;
    EXPECT_THAT(names_of(automatic), testing::ElementsAre("System Access", "Dolphin"));
    EXPECT_EQ(automatic.get_first_available_output(), nullptr);
    EXPECT_NO_THROW(automatic.output("Battery half charged."));
}

TEST(SAPI5WindowsTest, SentenceReachesTheRegisteredVoiceThroughAuto) {
    const test_support::ScopedFakeServerRegistration registration(L"SAPI.SPVoice",
                                                                   test_support::fake_server_path());
    Auto automatic;
    ASSERT_THAT(names_of(automatic), testing::ElementsAre("System Access", "Dolphin", "sapi5"));
    automatic.output("Battery half charged.");
    const auto& sapi = dynamic_cast<SAPI5&>(*automatic.outputs().back());
    EXPECT_THAT(log_of(sapi), testing::HasSubstr("Speak <pitch absmiddle=\"0\">Battery half charged.</pitch> 9\n"));
}

TEST(SAPI5WindowsTest, VoiceIsChosenByReference) {
    const test_support::ScopedFakeServerRegistration registration(L"SAPI.SPVoice",
                                                                   test_support::fake_server_path());
    SAPI5 sapi;
    EXPECT_THAT(sapi.list_voices(), testing::ElementsAre("Fake Voice Anna", "Fake Voice Ben"));
    sapi.set_voice("Fake Voice Ben");
    sapi.set_rate(3);
    EXPECT_EQ(sapi.get_voice(), "Fake Voice Ben");
    EXPECT_EQ(sapi.get_rate(), 3);
    EXPECT_THAT(log_of(sapi), testing::HasSubstr("putref Voice Fake Voice Ben\nputref AudioOutput Fake Audio\nput Rate 3\n"));
}

TEST(ComRetryWindowsTest, CacheFolderInUseStopsTheRetry) {
    const test_support::TemporaryFolder local_appdata;
    const fs::path cache = local_appdata.path() / "Temp" / "gen_py";
    fs::create_directories(cache);
    const test_support::ScopedEnvironment variable("LOCALAPPDATA", common::path_to_utf8(local_appdata.path()));
    const HANDLE busy = CreateFileW((cache / "wrapper.py").wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);

    native_libs_test::FakeComKit kit;
    const native_libs::ScopedComKit installed(kit);
    kit.fail("SAPI.SPVoice", common::AttributeError("damaged"));
    EXPECT_THROW(speech_output::outputs::_load_com({"SAPI.SPVoice"}), common::OSError);
    kit.fail("SAPI.SPVoice", common::AttributeError("damaged"));
    EXPECT_THROW(SAPI5(), common::OSError);  // not an OutputError: it is no activation failure
    // Neither call made its second attempt.
    EXPECT_EQ(std::count(kit.calls.begin(), kit.calls.end(), "EnsureDispatch SAPI.SPVoice"), 2);

    CloseHandle(busy);
}

}  // namespace
}  // namespace speech_output_test
