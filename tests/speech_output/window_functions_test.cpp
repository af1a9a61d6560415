/*
 * Checks that nested overrides of the process-wide window functions undo themselves in reverse
 * order, ending at the native ones.
 */
#include "speech_output/window_functions.h"

#include <gtest/gtest.h>

#include "speech_output/recording_window_functions.h"

namespace speech_output_test {
namespace {

using speech_output::ScopedWindowFunctions;
using speech_output::window_functions;

TEST(WindowFunctionsTest, ScopesNestAndGiveTheSystemsOwnBack) {
    RecordingWindowFunctions outer_functions;
    {
        const ScopedWindowFunctions outer(&outer_functions);
        {
            const ScopedWindowFunctions unavailable(nullptr);
            // Null is an override in its own right: it hides the outer functions rather than
            // falling through to them.
            EXPECT_EQ(window_functions(), nullptr);
        }
        EXPECT_EQ(window_functions(), &outer_functions);
    }
    EXPECT_EQ(window_functions(), speech_output::native_window_functions());
}

}  // namespace
}  // namespace speech_output_test
