/*
 * Checks the SAPI5 back end, and the automatic output above it, against a recording voice instead
 * of a real speech engine. A fake COM kit hands that voice out for the ProgID SAPI.SPVoice; the
 * back end drives it, and the tests compare the lines left in voice->calls, in order. Scripted
 * failures of the kit or the voice show which exception type reaches the caller. The kit needs its
 * answer before a back end is built, because the constructor already activates the voice.
 */
#include "speech_output/outputs/sapi5.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "common/logging.h"
#include "common/platform_info.h"
#include "native_libs/fake_com_kit.h"
#include "speech_output/outputs/auto.h"
#include "speech_output/recording_voice.h"

namespace speech_output_test {
namespace {

using native_libs_test::FakeComKit;
using speech_output::outputs::Options;
using speech_output::outputs::OutputError;
using speech_output::outputs::SAPI5;
using testing::ElementsAre;

class SAPI5Test : public testing::Test {
protected:
    FakeComKit kit;
    // Declared after the kit, so it is destroyed first and the kit outlives its own installation.
    native_libs::ScopedComKit installed{kit};
    // The repeated "Anna" is deliberate: the voice list test needs two tokens with one
    // description.
    std::shared_ptr<RecordingVoice> voice =
        std::make_shared<RecordingVoice>(std::vector<std::string>{"Anna", "Ben", "Anna"});

    std::unique_ptr<SAPI5> start() {
        kit.answer("SAPI.SPVoice", voice);
        auto sapi = std::make_unique<SAPI5>();
        // Drops whatever construction recorded, so the tests see just the calls they cause
        // themselves.
        voice->calls.clear();
        return sapi;
    }
};

TEST_F(SAPI5Test, ClassSettings) {
    EXPECT_EQ(SAPI5::settings.name, "sapi5");
    EXPECT_EQ(SAPI5::settings.priority, 101);
    EXPECT_TRUE(SAPI5::settings.system_output);
    EXPECT_TRUE(SAPI5::settings.lib32.empty() && SAPI5::settings.lib64.empty());
    EXPECT_EQ(SAPI5::min_pitch, -10);
    EXPECT_EQ(SAPI5::max_volume, 100);
}

TEST_F(SAPI5Test, SpeaksTheTextInAPitchElementAsynchronously) {
    const auto sapi = start();
    EXPECT_EQ(sapi->get_pitch(), 0);
    EXPECT_TRUE(sapi->is_active());
    EXPECT_EQ(sapi->is_system_output(), true);
    sapi->speak("Battery half charged.");
    // Empty text is still sent, as an empty pitch element, while braille leaves no line at all.
    sapi->speak("");
    sapi->braille("not shown");
    // In SAPI's speak flags, 9 is 1 (asynchronous) plus 8 (the text is XML), which the pitch
    // element needs.
    EXPECT_THAT(voice->calls, ElementsAre("call Speak(<pitch absmiddle=\"0\">Battery half charged.</pitch>, 9)",
                                          "call Speak(<pitch absmiddle=\"0\"></pitch>, 9)"));
}

TEST_F(SAPI5Test, PitchIsRoundedHalfToEven) {
    const auto sapi = start();
    const struct {
        // The ties go to the even neighbour, 2.5 to 2 but 3.5 to 4, and 25 shows that nothing is
        // clamped to the -10 of min_pitch or its positive counterpart.
        double pitch;
        const char* shown;
    } cases[] = {{2.5, "2"}, {3.5, "4"}, {-2.5, "-2"}, {25, "25"}, {0.4, "0"}, {-0.6, "-1"}};
    for (const auto& test_case : cases) {
        sapi->set_pitch(test_case.pitch);
        voice->calls.clear();
        sapi->speak("x");
        EXPECT_THAT(voice->calls, ElementsAre("call Speak(<pitch absmiddle=\"" + std::string(test_case.shown) +
                                              "\">x</pitch>, 9)"));
    }
}

// The rounded pitch has to fit a signed 64-bit integer. 0x1p63 is 9223372036854775808, one more
// than the largest such value, so it is refused; -0x1p63 is exactly the smallest one and passes.
TEST_F(SAPI5Test, PitchWithoutAWholeNumberIsRefusedAndTheOldOneKept) {
    const auto sapi = start();
    sapi->set_pitch(3);
    const struct {
        double pitch;
        const char* message;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "Pitch must be a number that rounds to a whole number: nan"},
        {std::numeric_limits<double>::infinity(), "Pitch must be a number that rounds to a whole number: inf"},
        {-std::numeric_limits<double>::infinity(), "Pitch must be a number that rounds to a whole number: -inf"},
        {1e300, "Pitch must be a number that rounds to a whole number: 1e+300"},
        {0x1p63, "Pitch must be a number that rounds to a whole number: 9.22337e+18"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.message);
        try {
            sapi->set_pitch(test_case.pitch);
            // Reached when set_pitch returns normally. The try block is used because the message
            // is compared as well as the type; another exception type would leave the test and
            // fail it.
            ADD_FAILURE() << "no failure";
        } catch (const OutputError& error) {
            EXPECT_STREQ(error.what(), test_case.message);
        }
    }
    // Still the 3 from before the loop: a refused value must not overwrite the stored pitch.
    EXPECT_EQ(sapi->get_pitch(), 3);
    // The largest magnitudes that still have a whole number are taken as they are.
    sapi->set_pitch(-0x1p63);
    voice->calls.clear();
    sapi->speak("x");
    EXPECT_THAT(voice->calls, ElementsAre("call Speak(<pitch absmiddle=\"-9223372036854775808\">x</pitch>, 9)"));
}

// An unescaped & or < would break the XML around the text. A > and double quotes are legal inside
// an element and arrive unchanged.
TEST_F(SAPI5Test, MarkupCharactersOfTheTextAreEscaped) {
    const auto sapi = start();
    sapi->speak("Tom & Jerry <3 > \"quotes\"");
    EXPECT_THAT(voice->calls,
                ElementsAre("call Speak(<pitch absmiddle=\"0\">Tom &amp; Jerry &lt;3 > \"quotes\"</pitch>, 9)"));
}

TEST_F(SAPI5Test, InterruptSilencesFirst) {
    const auto sapi = start();
    sapi->speak("Now.", Options{.interrupt = true});
    // Flags 3 are 1 (asynchronous) plus 2 (purge what is queued), so the empty text stops current
    // speech before the sentence is queued.
    EXPECT_THAT(voice->calls,
                ElementsAre("call Speak(, 3)", "call Speak(<pitch absmiddle=\"0\">Now.</pitch>, 9)"));
}

// The tokens are Anna, Ben, Anna. The list shows each name once, with Anna first, yet her entry
// holds the token at index 2, not index 0.
TEST_F(SAPI5Test, VoicesKeepTheFirstPlaceAndTheLaterDescriptor) {
    const auto sapi = start();
    EXPECT_THAT(sapi->list_voices(), ElementsAre("Anna", "Ben"));
    sapi->set_voice("Anna");
    // Choosing a voice also reads the audio output and assigns it back, after the voice itself.
    EXPECT_THAT(voice->calls, ElementsAre("put_ref Voice(Anna)", "get AudioOutput", "put_ref AudioOutput(speakers)"));
    // Compares pointers, because both Anna tokens look the same in the recorded lines.
    EXPECT_EQ(sapi->_available_voices().front().second, voice->voices[2]);
    voice->calls.clear();
    EXPECT_EQ(sapi->get_voice(), "Anna");
}

TEST_F(SAPI5Test, UnknownVoiceChangesNothing) {
    const auto sapi = start();
    common::LogCapture capture;
    EXPECT_THROW(sapi->set_voice("Carl"), common::KeyError);
    // The name is looked up before the engine is touched, so the current voice stays; the debug
    // line is written even before that lookup.
    EXPECT_TRUE(voice->calls.empty());
    EXPECT_THAT(capture.messages(common::LogLevel::debug), ElementsAre("Setting SAPI5 voice to \"Carl\""));
}

TEST_F(SAPI5Test, RateAndVolumeReachTheEngineUnclampedAndPitchStaysHere) {
    const auto sapi = start();
    common::LogCapture capture;
    sapi->set_rate(15);
    sapi->set_volume(150);
    sapi->set_pitch(-12.7);
    EXPECT_EQ(sapi->get_rate(), 15);
    EXPECT_EQ(sapi->get_volume(), 150);
    EXPECT_THAT(voice->calls, ElementsAre("put Rate(15)", "put Volume(150)", "get Rate", "get Volume"));
    // The pitch log line cuts the fraction off, -12.7 to -12, unlike the rounding applied when
    // speaking. Setting the volume logs nothing at debug level.
    EXPECT_THAT(capture.messages(common::LogLevel::debug), ElementsAre("Setting rate to 15", "Setting pitch to -12"));
    const auto records = capture.records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().logger, "speech_output.outputs.sapi5");
}

TEST_F(SAPI5Test, VoiceObjectThatCannotStartOrListIsAnOutputError) {
    EXPECT_THROW(SAPI5(), OutputError);  // nothing registered: com_error
    kit.fail("SAPI.SPVoice", native_libs::ComTypeError("no type information"));
    EXPECT_THROW(SAPI5(), OutputError);
    // Activation now succeeds and the failure comes from GetVoices, which the constructor must
    // turn into the same exception type.
    voice->fail_voices = true;
    kit.answer("SAPI.SPVoice", voice);
    EXPECT_THROW(SAPI5(), OutputError);
}

// Two failures are scripted because the first one triggers a second attempt. The AttributeError
// then passes through as it is, not as an OutputError.
TEST_F(SAPI5Test, DamagedCacheSurvivingTheRetryReachesTheCaller) {
    kit.fail("SAPI.SPVoice", common::AttributeError("damaged"));
    kit.fail("SAPI.SPVoice", common::AttributeError("still damaged"));
    EXPECT_THROW(SAPI5(), common::AttributeError);
}

TEST_F(SAPI5Test, AutoOnWindowsHandsSentencesToTheVoice) {
    // Must be in place before Auto is built, since the platform decides which back ends it tries.
    const common::ScopedPlatformOverride platform({"Windows", 32});
    kit.answer("SAPI.SPVoice", voice);
    speech_output::outputs::Auto automatic;
    ASSERT_EQ(automatic.outputs().size(), 1u);
    voice->calls.clear();
    automatic.output("Battery fully charged!");
    EXPECT_EQ(automatic.is_system_output(), true);
    EXPECT_THAT(voice->calls, ElementsAre("call Speak(<pitch absmiddle=\"0\">Battery fully charged!</pitch>, 9)"));
}

// With no answer registered, building the voice fails; Auto swallows that and stays empty, so
// there is no output whose system_output setting it could report.
TEST_F(SAPI5Test, AutoOnWindowsWithoutAVoiceDropsTheSentence) {
    const common::ScopedPlatformOverride platform({"Windows", 32});
    speech_output::outputs::Auto automatic;
    EXPECT_TRUE(automatic.outputs().empty());
    EXPECT_NO_THROW(automatic.output("Battery fully charged!"));
    EXPECT_EQ(automatic.is_system_output(), std::nullopt);
}

}  // namespace
}  // namespace speech_output_test
