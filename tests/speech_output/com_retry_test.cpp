/*
 * Checks how _load_com walks a list of ProgIDs and what it does when activation throws. FakeComKit
 * replaces COM: its scripted failures are used up before its scripted answers, and its call log
 * shows the order of attempts. An AttributeError counts as a damaged wrapper cache, so the gen_py
 * folder under LOCALAPPDATA is removed and the list tried once more; a com_error or ComTypeError
 * gets no second round. The fixture points LOCALAPPDATA at a temporary folder, so the deletion is
 * real but stays away from the user's cache.
 */
#include "speech_output/outputs/com_retry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/utf.h"
#include "native_libs/fake_com_kit.h"
#include "support/scoped_environment.h"
#include "support/temporary_folder.h"

namespace speech_output_test {
namespace {

namespace fs = std::filesystem;
using native_libs_test::BareObject;
using native_libs_test::FakeComKit;
using test_support::ScopedEnvironment;
using speech_output::outputs::_load_com;
using testing::ElementsAre;

// A LOCALAPPDATA folder of its own whose Temp\gen_py holds a cached wrapper.
class ComRetryTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(cache_ / "module");
        std::ofstream(cache_ / "module" / "wrapper.py") << "cached";
    }

    // The declaration order matters: the paths are built from temporary_, and variable_ from
    // local_appdata_. The installed kit refers to kit, so it comes after it and is destroyed
    // first.
    const test_support::TemporaryFolder temporary_;
    const fs::path local_appdata_ = temporary_.path();
    const fs::path cache_ = local_appdata_ / "Temp" / "gen_py";
    ScopedEnvironment variable_{"LOCALAPPDATA", common::path_to_utf8(local_appdata_)};
    FakeComKit kit;
    native_libs::ScopedComKit installed{kit};
};

TEST_F(ComRetryTest, FirstSuccessTouchesNothing) {
    const auto voice = std::make_shared<BareObject>();
    kit.answer("SAPI.SPVoice", voice);
    EXPECT_EQ(_load_com({"SAPI.SPVoice"}), voice);
    EXPECT_THAT(kit.calls, ElementsAre("is_readonly", "EnsureDispatch SAPI.SPVoice"));
    EXPECT_TRUE(fs::exists(cache_ / "module" / "wrapper.py"));
}

TEST_F(ComRetryTest, ActivationFailuresOtherThanADamagedCachePassAtOnce) {
    try {
        // Neither ProgID is scripted, so both fail and the last one ends in a single com_error for
        // the whole list.
        _load_com({"FreedomSci.JawsApi", "jfwapi"});
        FAIL() << "no failure";
    } catch (const native_libs::com_error& error) {
        EXPECT_STREQ(error.what(), "Unable to load any of the provided com objects.");
    }
    kit.fail("gwspeak.speak", native_libs::ComTypeError("no type information"));
    EXPECT_THROW(_load_com({"gwspeak.speak"}), native_libs::ComTypeError);
    EXPECT_THAT(kit.calls, ElementsAre("is_readonly", "EnsureDispatch FreedomSci.JawsApi", "EnsureDispatch jfwapi",
                                       "is_readonly", "EnsureDispatch gwspeak.speak"));
    EXPECT_TRUE(fs::exists(cache_ / "module" / "wrapper.py"));
}

TEST_F(ComRetryTest, DamagedCacheIsClearedAndActivationTriedOnceMore) {
    const auto voice = std::make_shared<BareObject>();
    // The failure is used up by the first attempt, which leaves the answer for the second.
    kit.fail("SAPI.SPVoice", common::AttributeError("module has no attribute 'CLSIDToClassMap'"));
    kit.answer("SAPI.SPVoice", voice);
    EXPECT_EQ(_load_com({"SAPI.SPVoice"}), voice);
    // The wrappers are forgotten before the second round, which starts over with is_readonly.
    EXPECT_THAT(kit.calls, ElementsAre("is_readonly", "EnsureDispatch SAPI.SPVoice", "forget_generated_wrappers",
                                       "is_readonly", "EnsureDispatch SAPI.SPVoice"));
    EXPECT_FALSE(fs::exists(cache_));
    // Just gen_py goes; its parent, which other programs use too, stays.
    EXPECT_TRUE(fs::exists(local_appdata_ / "Temp"));
}

TEST_F(ComRetryTest, SecondFailureReachesTheCallerWithoutAThirdAttempt) {
    kit.fail("SAPI.SPVoice", common::AttributeError("first"));
    kit.fail("SAPI.SPVoice", common::AttributeError("second"));
    // This answer is a trap: a third attempt would succeed and run into FAIL.
    kit.answer("SAPI.SPVoice", std::make_shared<BareObject>());
    try {
        _load_com({"SAPI.SPVoice"});
        FAIL() << "no failure";
    } catch (const common::AttributeError& error) {
        EXPECT_STREQ(error.what(), "second");
    }
    EXPECT_EQ(std::count(kit.calls.begin(), kit.calls.end(), "EnsureDispatch SAPI.SPVoice"), 2);
}

TEST_F(ComRetryTest, NoVariableOrNoFolderRemovesNothingAndStillRetries) {
    // A relative Temp\gen_py in the working folder must survive an empty variable.
    const fs::path previous = fs::current_path();
    fs::current_path(local_appdata_);
    for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
        // Hides the fixture's value for one pass: first no variable at all, then an empty one.
        const ScopedEnvironment variable("LOCALAPPDATA", value);
        kit.fail("x", common::AttributeError("damaged"));
        kit.answer("x", std::make_shared<BareObject>());
        EXPECT_NO_THROW(_load_com({"x"}));
        EXPECT_TRUE(fs::exists(cache_ / "module" / "wrapper.py"));
    }
    // Go back before the temporary folder is deleted, since Windows refuses to remove a current
    // directory.
    fs::current_path(previous);
    // The fixture's variable applies again here, but now the folder it leads to is gone.
    fs::remove_all(cache_);
    kit.fail("x", common::AttributeError("damaged"));
    kit.answer("x", std::make_shared<BareObject>());
    EXPECT_NO_THROW(_load_com({"x"}));
}

}  // namespace
}  // namespace speech_output_test
