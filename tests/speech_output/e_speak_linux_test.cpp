#include "speech_output/outputs/e_speak.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "speech_output/espeak_capture.h"

namespace speech_output_test {
namespace {

using speech_output::outputs::ESpeak;
using testing::ElementsAre;

class ESpeakLinuxTest : public testing::Test {
protected:
    void SetUp() override { capture_espeak(); }

    // Samples that speaking `text` produced.
    static std::size_t samples_of(ESpeak& espeak, std::string_view text, bool interrupt = false) {
        const std::size_t before = espeak_samples();
        espeak.speak(text, {.interrupt = interrupt});
        return espeak_samples() - before;
    }
};

TEST_F(ESpeakLinuxTest, SentenceBecomesSpeechAndLongerTextLongerSpeech) {
    ESpeak espeak;
    ASSERT_TRUE(espeak.is_active());
    const std::size_t short_speech = samples_of(espeak, "Battery half charged.");
    // At the engine's 22050 Hz the sentence takes well over half a second.
    EXPECT_GT(short_speech, 11025u);
    const std::size_t long_speech =
        samples_of(espeak, "Battery half charged. Battery half charged. Battery half charged.");
    EXPECT_GT(long_speech, 2 * short_speech);
}

// The real engine, with the calls it got written down: a cancel on the engine synthesising in
// memory leaves nothing to hear.
TEST_F(ESpeakLinuxTest, InterruptAndSilenceStopTheEngineAndSpeechGoesOn) {
    const auto engine = std::make_shared<RecordingESpeakCore>();
    ESpeak espeak(engine);
    espeak.silence();
    EXPECT_GT(samples_of(espeak, "Battery fully charged!", true), 11025u);
    EXPECT_GT(samples_of(espeak, "Battery half charged."), 11025u);
    EXPECT_THAT(engine->calls(),
                ElementsAre("cancel", "cancel", "synth Battery fully charged!", "synth Battery half charged."));
}

TEST_F(ESpeakLinuxTest, EveryInstanceSharesTheOneEngineOfTheProcess) {
    ESpeak first;
    ESpeak second;
    EXPECT_EQ(speech_output::outputs::load_espeak_core(), speech_output::outputs::load_espeak_core());
    EXPECT_GT(samples_of(first, "Charge monitor enabled."), 0u);
    EXPECT_GT(samples_of(second, "Charge monitor disabled."), 0u);
}

}  // namespace
}  // namespace speech_output_test
