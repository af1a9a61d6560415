#include "speech_output/outputs/speech_dispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "speech_output/espeak_capture.h"
#include "speech_output/outputs/auto.h"
#include "speech_output/outputs/backend_set.h"
#include "speech_output/speechd_capture.h"

namespace {

using speech_output::outputs::Auto;
using speech_output::outputs::CallbackType;
using speech_output::outputs::SpeechDispatcher;
using speech_output::outputs::SSIPCommunicationError;
using speech_output_test::SpeechdCapture;
using testing::ElementsAre;
using testing::HasSubstr;

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<std::string> names(const Auto& automatic) {
    std::vector<std::string> result;
    for (const auto& backend : automatic.outputs()) {
        result.emplace_back(backend->settings().name);
    }
    return result;
}

TEST(SpeechDispatcherLinuxTest, SentenceReachesTheDaemonWhichReportsItsEnd) {
    SpeechdCapture daemon;
    SpeechDispatcher dispatcher;
    ASSERT_TRUE(dispatcher.is_active());
    // Marked as speaking by hand: only the daemon's END for this text can clear it.
    dispatcher._callback(CallbackType::BEGIN);
    dispatcher.speak("Battery fully charged!");
    EXPECT_THAT(daemon.wait_for(1), ElementsAre("Battery fully charged!"));
    EXPECT_TRUE(eventually([&] { return !dispatcher.is_speaking(); }));
}

// The daemon hands text-priority messages to a busy module at once (dropping some itself), so
// what a cancel removes cannot be told apart here; what is checked is that the cancel is taken
// and the new text still follows it.
TEST(SpeechDispatcherLinuxTest, InterruptCancelsAndTheNewTextIsSpokenLast) {
    SpeechdCapture daemon;
    SpeechDispatcher dispatcher;
    for (int index = 0; index < 20; ++index) {
        dispatcher.speak("queued " + std::to_string(index));
    }
    dispatcher.speak("Charge monitor disabled.", {.interrupt = true});
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::string> lines = daemon.spoken();
        return !lines.empty() && lines.back() == "Charge monitor disabled.";
    }));
    EXPECT_NO_THROW(dispatcher.silence());
}

TEST(SpeechDispatcherLinuxTest, EventsOfTheServiceSetAndClearTheSpeakingFlag) {
    testing::internal::CaptureStdout();
    SpeechDispatcher dispatcher;  // no daemon: the flag works all the same
    testing::internal::GetCapturedStdout();
    struct Step {
        CallbackType event;
        bool speaking_after;
    };
    const std::vector<Step> steps = {
        {CallbackType::BEGIN, true},  {CallbackType::PAUSE, true},       {CallbackType::END, false},
        {CallbackType::BEGIN, true},  {CallbackType::INDEX_MARK, true},  {CallbackType::CANCEL, false},
        {CallbackType::RESUME, false}, {CallbackType::BEGIN, true},      {CallbackType::BEGIN, true},
    };
    EXPECT_FALSE(dispatcher.is_speaking());
    for (const Step& step : steps) {
        dispatcher._callback(step.event);
        EXPECT_EQ(dispatcher.is_speaking(), step.speaking_after) << static_cast<int>(step.event);
    }
}

TEST(SpeechDispatcherLinuxTest, ClosedClientStaysActiveButTakesNoMoreRequests) {
    SpeechdCapture daemon;
    SpeechDispatcher dispatcher;
    dispatcher.close();
    EXPECT_TRUE(dispatcher.is_active());
    EXPECT_THROW(dispatcher.speak("Battery half charged."), SSIPCommunicationError);
    EXPECT_THROW(dispatcher.silence(), SSIPCommunicationError);
    EXPECT_NO_THROW(dispatcher.close());
    EXPECT_TRUE(daemon.spoken().empty());
}

TEST(SpeechDispatcherLinuxTest, WithoutADaemonTheReasonIsPrintedAndTheBackEndIsInactive) {
    SpeechdCapture daemon;
    daemon.stop();
    testing::internal::CaptureStdout();
    SpeechDispatcher dispatcher;
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(dispatcher.is_active());
    EXPECT_FALSE(dispatcher.is_speaking());
    // libspeechd's own reason, one line, nothing of ours before it.
    EXPECT_THAT(printed, HasSubstr(daemon.address().substr(daemon.address().find(':') + 1)));
    EXPECT_EQ(printed.back(), '\n');
    EXPECT_THROW(dispatcher.speak("Battery half charged."), common::AttributeError);
}

TEST(SpeechDispatcherLinuxTest, AutoSpeaksThroughTheDaemonAndThroughESpeakOnceItIsGone) {
    speech_output_test::capture_espeak();
    SpeechdCapture daemon;
    {
        Auto automatic(speech_output::outputs::backend_set("Linux"));
        ASSERT_THAT(names(automatic), ElementsAre("Linux Speech Dispatcher", "Linux ESpeak"));
        const std::size_t samples = speech_output_test::espeak_samples();
        automatic.output("Battery fully charged!");
        EXPECT_THAT(daemon.wait_for(1), ElementsAre("Battery fully charged!"));
        EXPECT_EQ(speech_output_test::espeak_samples(), samples);
        EXPECT_EQ(automatic.is_system_output(), false);

        daemon.stop();
        // The old connection was lost: a failure, not a program ended by SIGPIPE.
        EXPECT_TRUE(eventually([&] {
            try {
                automatic.output("Battery half charged.");
                return false;
            } catch (const SSIPCommunicationError&) {
                return true;
            }
        }));
    }
    testing::internal::CaptureStdout();
    Auto automatic(speech_output::outputs::backend_set("Linux"));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(automatic.outputs().size(), 2u);
    EXPECT_FALSE(automatic.outputs()[0]->is_active());
    const std::size_t samples = speech_output_test::espeak_samples();
    automatic.output("Battery a quarter charged.");
    EXPECT_GT(speech_output_test::espeak_samples(), samples);
    EXPECT_THAT(daemon.spoken(), ElementsAre("Battery fully charged!"));
}

}  // namespace
