// The GStreamer player against the real library, playing through a PulseAudio server of each
// test's own, whose sink takes the sound in real time and records what it played.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "common/logging.h"
#include "common/platform_info.h"
#include "play_sound/gstreamer_limits.h"
#include "play_sound/gstreamer_pipeline_count.h"
#include "play_sound/held_fifo.h"
#include "play_sound/play_sound.h"
#include "play_sound/system_players.h"
#include "play_sound/wav_file.h"
#include "support/pulseaudio_capture_linux.h"
#include "support/temporary_folder.h"

namespace play_sound_test {
namespace {

using namespace std::chrono_literals;
using play_sound::PlaySoundError;
using test_support::TemporaryFolder;
using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Waits until every pipeline of the player is gone; false after `limit`.
bool all_pipelines_released_within(std::chrono::duration<double> limit) {
    const auto deadline = Clock::now() + limit;
    while (play_sound::live_pipeline_count() != 0) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Where a recording is heard, from its first to its last sample above -60 dBFS, and how loud.
struct Heard {
    double seconds = 0;
    double peak = 0;
    double rms = 0;
};

Heard heard_part(const std::vector<std::int16_t>& samples) {
    const auto audible = [](std::int16_t sample) { return std::abs(sample) > 32; };
    const auto first = std::find_if(samples.begin(), samples.end(), audible);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), audible).base();
    if (first >= last) {
        return {};
    }
    Heard heard;
    double squares = 0;
    for (auto sample = first; sample != last; ++sample) {
        heard.peak = std::max(heard.peak, std::abs(*sample) / 32768.0);
        squares += (*sample / 32768.0) * (*sample / 32768.0);
    }
    const auto count = static_cast<double>(last - first);
    heard.seconds = count / test_support::PulseaudioCapture::sample_rate;
    heard.rms = std::sqrt(squares / count);
    return heard;
}

std::ostream& operator<<(std::ostream& out, const Heard& heard) {
    return out << heard.seconds << " s, peak " << heard.peak << ", RMS " << heard.rms;
}

class GstreamerPlayerTest : public ::testing::Test {
protected:
    const test_support::PulseaudioCapture sound_server;
    TemporaryFolder folder;

    std::string wav(const std::string& name, int milliseconds) const {
        write_wav(folder.path() / name, milliseconds);
        return (folder.path() / name).string();
    }
};

TEST_F(GstreamerPlayerTest, WaitingPlayReturnsAfterTheSoundsLengthAndReleasesItsPipeline) {
    const std::string sound = wav("exit.wav", 700);

    const auto start = Clock::now();
    play_sound::_play_sound_nix(sound, true);
    const double elapsed = seconds_since(start);

    EXPECT_GE(elapsed, 0.65);
    EXPECT_LT(elapsed, 5.0);
    EXPECT_EQ(play_sound::live_pipeline_count(), 0u);
}

TEST_F(GstreamerPlayerTest, NonWaitingPlaysReturnAtOnceAndEachPipelineIsReleasedAtItsEnd) {
    // Long enough that the three calls return well before the shortest sound ends, even on a
    // machine busy with other tests; a play that waited would take 2.5 s for the first alone.
    const std::string sounds[] = {wav("plugin.wav", 2500), wav("halfcharge.wav", 2000),
                                  wav("cue with blanks.wav", 2000)};
    const common::LogCapture log;

    const auto start = Clock::now();
    for (const std::string& sound : sounds) {
        play_sound::_play_sound_nix(sound, false);
    }
    EXPECT_LT(seconds_since(start), 1.5);
    EXPECT_EQ(play_sound::live_pipeline_count(), 3u);

    ASSERT_TRUE(all_pipelines_released_within(15s));
    EXPECT_GE(seconds_since(start), 1.9) << "released before the sounds could have ended";
    EXPECT_THAT(
        log.messages(common::LogLevel::debug),
        ::testing::UnorderedElementsAre("Played " + sounds[0] + " to its end", "Played " + sounds[1] + " to its end",
                                        "Played " + sounds[2] + " to its end"));
    EXPECT_TRUE(log.messages(common::LogLevel::warning).empty());
}

TEST_F(GstreamerPlayerTest, EveryCueIsHeardWholeAndAsLoudAsItsFileWhenPlayedAsTheProgramPlaysIt) {
    // The program waits for exit.wav alone.
    struct Case {
        std::string name;
        bool block;
    };
    const Case cases[] = {{"exit.wav", true},           {"plugin.wav", false},     {"plugout.wav", false},
                          {"quartercharge.wav", false}, {"halfcharge.wav", false}, {"nearfullcharge.wav", false},
                          {"fullcharge.wav", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sound = (std::filesystem::path(BRENVIK_SOUNDS_FOLDER) / c.name).string();
        const std::size_t before = sound_server.played_count();
        play_sound::play_sound(sound, c.block);
        ASSERT_TRUE(all_pipelines_released_within(10s));
        // The sink has played the whole sound by now; its recording follows within a few blocks.
        ASSERT_TRUE(sound_server.wait_until_played(sound_server.played_count() + 11025, 5s))
            << "the sound server stopped recording";
        const Heard heard = heard_part(sound_server.played_since(before));
        const Heard cue = heard_part(wav_samples(sound));
        EXPECT_NEAR(heard.seconds, cue.seconds, 0.01) << "heard " << heard << "; the file holds " << cue;
        EXPECT_NEAR(heard.peak, cue.peak, 0.02 * cue.peak) << "heard " << heard << "; the file holds " << cue;
        EXPECT_NEAR(heard.rms, cue.rms, 0.02 * cue.rms) << "heard " << heard << "; the file holds " << cue;
    }
}

TEST_F(GstreamerPlayerTest, AWaitingPlayWhoseSoundNeverStartsOrNeverEndsFailsInTime) {
    const play_sound::ScopedGstreamerLimits limits({.start = 1000ms, .end_margin = 1000ms, .stop = 500ms});
    struct Case {
        std::string name;
        // What the source gives before it stalls: nothing, or the first 100 ms of a 300 ms sound.
        std::string bytes;
        std::string failure;
    };
    const Case cases[] = {
        {"silent.wav", "", " did not start playing within 1000 ms"},
        // Read from a FIFO, the sound's length is unknown: the play waits while it moves forward.
        {"stalled.wav", wav_bytes(300).substr(0, 44 + 8820), " stopped moving forward for 1000 ms before its end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sound = (folder.path() / c.name).string();
        HeldFifo fifo(sound);
        fifo.write(c.bytes);
        const common::LogCapture log;
        const auto start = Clock::now();
        try {
            play_sound::_play_sound_nix(sound, true);
            ADD_FAILURE() << "played";
        } catch (const PlaySoundError& failure) {
            EXPECT_EQ(std::string(failure.what()), sound + c.failure);
        }
        // The pipeline's source is stuck in a read, so stopping it takes as long as the FIFO
        // stays open: the play gives up on the stop too.
        EXPECT_LT(seconds_since(start), 4.0);
        EXPECT_THAT(log.messages(common::LogLevel::warning),
                    ::testing::ElementsAre("1 of 1 sound pipelines did not stop within 500 ms and were left to "
                                           "end by themselves"));
        fifo.close();
        EXPECT_TRUE(all_pipelines_released_within(5s)) << "the stop left to itself never ended";
    }
}

TEST_F(GstreamerPlayerTest, SoundsThatCannotPlayFailWithoutHangingOrLeaking) {
    const std::string missing = (folder.path() / "missing.wav").string();
    const std::string undecodable = (folder.path() / "notes.wav").string();
    std::ofstream(undecodable) << "These are notes, not a sound.\n";
    struct Case {
        std::string sound;
        std::string message;
    };
    for (const Case& c : {Case{missing, "playbin.set_state returned GST_STATE_CHANGE_FAILURE"},
                          Case{undecodable, "Could not determine type of stream."}}) {
        for (const bool block : {true, false}) {
            const auto start = Clock::now();
            if (block || c.sound == missing) {
                try {
                    play_sound::_play_sound_nix(c.sound, block);
                    ADD_FAILURE() << c.sound << " played";
                } catch (const PlaySoundError& failure) {
                    EXPECT_EQ(std::string(failure.what()), c.message);
                }
            } else {
                // Started fine; the decoding error comes later, where only the log can tell it.
                const common::LogCapture log;
                play_sound::_play_sound_nix(c.sound, block);
                EXPECT_TRUE(all_pipelines_released_within(5s));
                EXPECT_THAT(log.messages(common::LogLevel::warning),
                            ::testing::ElementsAre("Unable to play " + c.sound + ": " + c.message));
            }
            EXPECT_LT(seconds_since(start), 5.0) << c.sound;
            EXPECT_TRUE(all_pipelines_released_within(5s)) << c.sound << " block=" << block;
        }
    }
}

TEST(PlaySoundLinuxTest, OtherSystemsUseThePipelineAndWindowsIsNotBuiltHere) {
    {
        const common::ScopedPlatformOverride freebsd({"FreeBSD", 64});
        EXPECT_THROW(play_sound::play_sound("/nonexistent/exit.wav"), PlaySoundError);
    }
    const common::ScopedPlatformOverride windows({"Windows", 32});
    try {
        play_sound::play_sound("exit.wav", false);
        FAIL() << "no failure";
    } catch (const common::ImportError& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("winmm"));
    }
}

}  // namespace
}  // namespace play_sound_test
