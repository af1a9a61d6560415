/*
 * Builds the speech-dispatcher and eSpeak back ends, alone and inside Auto, where neither client
 * can be loaded, and checks that this shows only as a printed notice and an inactive object. The
 * constructors print the notices, so standard output is captured before each object is built.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/platform_info.h"
#include "speech_output/outputs/auto.h"
#include "speech_output/outputs/e_speak.h"
#include "speech_output/outputs/speech_dispatcher.h"
#include "support/captured_stream.h"

namespace speech_output_test {
namespace {

using speech_output::outputs::Auto;
using speech_output::outputs::ESpeak;
using speech_output::outputs::SpeechDispatcher;
using testing::StartsWith;

// Windows has neither client: both back ends build, print their notice and stay inactive.
TEST(LinuxBackendsWindowsTest, WithoutTheirClientsBothPrintTheirNoticeAndStayInactive) {
    test_support::CapturedStream dispatcher_stdout(test_support::StandardStream::output);
    SpeechDispatcher dispatcher;
    EXPECT_THAT(dispatcher_stdout.text(), StartsWith("Cannot find Speech Dispatcher. "));
    // StartsWith needs the espeak notice at the very start of the text, so it gets its own
    // capture, opened after the dispatcher was built.
    test_support::CapturedStream espeak_stdout(test_support::StandardStream::output);
    ESpeak espeak;
    EXPECT_THAT(espeak_stdout.text(), StartsWith("Cannot find espeak.core. "));

    EXPECT_FALSE(dispatcher.is_active());
    EXPECT_FALSE(dispatcher.is_speaking());
    EXPECT_FALSE(espeak.is_active());
    EXPECT_THROW(dispatcher.speak("Battery fully charged!"), common::AttributeError);
    EXPECT_THROW(espeak.silence(), common::AttributeError);
}

TEST(LinuxBackendsWindowsTest, AutoKeepsTheInactiveBackEndsAndDropsTheSentence) {
    // Must stand before Auto is built: it makes the process pass for 64-bit Linux, which gives
    // Auto these two back ends.
    const common::ScopedPlatformOverride platform({"Linux", 64});
    test_support::CapturedStream captured_stdout(test_support::StandardStream::output);
    Auto automatic;
    const std::string printed = captured_stdout.text();
    EXPECT_THAT(printed, StartsWith("Cannot find Speech Dispatcher. "));
    ASSERT_EQ(automatic.outputs().size(), 2u);
    // Both stay in the list, but neither is active, so output has nobody to speak through and
    // returns quietly, whereas speak on the dispatcher itself throws.
    EXPECT_EQ(automatic.get_first_available_output(), nullptr);
    EXPECT_NO_THROW(automatic.output("Battery fully charged!"));
}

}  // namespace
}  // namespace speech_output_test
