#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "native_libs/com_errors.h"
#include "native_libs/fake_com_kit.h"
#include "speech_output/recording_automation_object.h"
#include "speech_output/outputs/base.h"
#include "speech_output/recording_window_functions.h"
#include "support/scoped_environment.h"

// For tests of a screen reader reached through its automation object: a scripted COM kit, a
// recording reader object and recording window functions, installed while the test runs.
namespace speech_output_test {

template <typename Backend>
class ScreenReaderObjectTest : public testing::Test {
protected:
    native_libs_test::FakeComKit kit;
    native_libs::ScopedComKit installed{kit};
    // A retry must not reach a real wrapper cache.
    test_support::ScopedEnvironment local_appdata{"LOCALAPPDATA", ""};
    RecordingWindowFunctions windows;
    speech_output::ScopedWindowFunctions windows_installed{&windows};
    std::shared_ptr<RecordingAutomationObject> reader = std::make_shared<RecordingAutomationObject>();

    // The back end, started with the reader registered under `prog_id`.
    std::unique_ptr<Backend> start_as(const std::string& prog_id) {
        kit.answer(prog_id, reader);
        return std::make_unique<Backend>();
    }

    // No registered object, then an object without type information at `prog_id`: each start
    // fails with an OutputError that carries no message.
    void expect_activation_failures_become_a_bare_output_error(const std::string& prog_id) {
        try {
            Backend backend;
            ADD_FAILURE() << "no failure";
        } catch (const speech_output::outputs::OutputError& error) {
            EXPECT_STREQ(error.what(), "");
        }
        kit.fail(prog_id, native_libs::ComTypeError("no type information"));
        EXPECT_THROW(Backend(), speech_output::outputs::OutputError);
    }
};

}  // namespace speech_output_test
