#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/error.h"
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

    // A damaged wrapper cache met at `prog_id` is cleared and the start tried once more, which
    // makes `calls` and reaches the reader registered at `answering`; a cache still damaged at
    // the second try reaches the caller.
    void expect_a_damaged_cache_is_retried_once(const std::string& prog_id, const std::string& answering,
                                                const std::vector<std::string>& calls) {
        kit.fail(prog_id, common::AttributeError("damaged wrapper"));
        kit.answer(answering, reader);
        {
            const Backend backend;
            EXPECT_EQ(backend.object(), reader);
        }
        EXPECT_EQ(kit.calls, calls);

        kit.fail(prog_id, common::AttributeError("damaged wrapper"));
        kit.fail(prog_id, common::AttributeError("still damaged"));
        EXPECT_THROW(Backend(), common::AttributeError);
    }
};

}  // namespace speech_output_test
