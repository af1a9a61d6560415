// Processes that end while sounds they did not wait for are playing, each a run of
// end_while_playing beside this test program: whatever plays when the end begins is stopped at
// once, together, within one limit; nothing starts after that; a child made by fork leaves its
// parent's sounds alone; and the player's own stop is never reported as a failed play.

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "platform_support/captured_run.h"
#include "play_sound/held_fifo.h"
#include "play_sound/wav_file.h"
#include "support/beside_test_program.h"
#include "support/pulseaudio_capture_linux.h"
#include "support/temporary_folder.h"

namespace play_sound_test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

platform_support::CapturedRun end_while_playing(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{test_support::beside_test_program(BRENVIK_END_WHILE_PLAYING_NAME)};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return platform_support::run_captured(command, 30s);
}

// Four runs of a scenario at once, as a machine busy with other work runs them.
std::vector<platform_support::CapturedRun> four_runs(const std::vector<std::string>& arguments) {
    std::vector<std::future<platform_support::CapturedRun>> started;
    for (int run = 0; run < 4; ++run) {
        started.push_back(std::async(std::launch::async, end_while_playing, arguments));
    }
    std::vector<platform_support::CapturedRun> runs;
    for (auto& run : started) {
        runs.push_back(run.get());
    }
    return runs;
}

class SoundAtExitScenarioTest : public ::testing::Test {
protected:
    const test_support::PulseaudioCapture sound_server;
    test_support::TemporaryFolder folder;

    std::string wav(const std::string& name, int milliseconds) const {
        write_wav(folder.path() / name, milliseconds);
        return (folder.path() / name).string();
    }
};

// One sound whose source never delivers cannot be stopped; five that play can, and are, though
// which of them the stop meets first is chance. The warning counts the one left.
TEST_F(SoundAtExitScenarioTest, ASoundThatCannotBeStoppedKeepsNoOtherFromStopping) {
    const std::string sound = wav("cue.wav", 3000);
    HeldFifo fifo(folder.path() / "stalled.wav");
    for (const platform_support::CapturedRun& run :
         four_runs({"stalled", sound, (folder.path() / "stalled.wav").string()})) {
        EXPECT_EQ(run.exit_status, 0) << run.standard_error;
        EXPECT_EQ(run.standard_output, "live pipelines: 1\n");
        EXPECT_EQ(run.standard_error,
                  "1 of 6 sound pipelines did not stop within 1000 ms and were left to end by themselves\n");
    }
}

// A thread goes on starting sounds while the process ends, and a static object's destructor
// plays one after the end began: none of them plays, and no run aborts. The sounds are long, so
// that one left playing is still there when the pipelines are counted at the very end.
TEST_F(SoundAtExitScenarioTest, NoSoundStartsOnceTheEndHasBegun) {
    const std::string sound = wav("cue.wav", 3000);
    for (const platform_support::CapturedRun& run : four_runs({"thread", sound})) {
        EXPECT_EQ(run.exit_status, 0) << "signal " << run.signal << ": " << run.standard_error;
        EXPECT_EQ(run.standard_output, "live pipelines: 0\n");
        EXPECT_EQ(run.standard_error, "");
    }
    const platform_support::CapturedRun run = end_while_playing({"destructor", sound});
    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_EQ(run.standard_output, "waiting: " + sound +
                                       " was not played: the process is ending\nnot waiting: no failure\nlive "
                                       "pipelines: 0\n");
    EXPECT_EQ(run.standard_error, "");
}

// A start that never returns (its source a FIFO that nobody writes to) is waited for, and its
// pipeline then stopped, within one limit: what the wait took is not given again to the stop.
TEST_F(SoundAtExitScenarioTest, AStartThatHangsKeepsTheEndWithinItsOneLimit) {
    const std::filesystem::path fifo = folder.path() / "unwritten.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const platform_support::CapturedRun run = end_while_playing({"hung", wav("cue.wav", 3000), fifo.string()});
    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_THAT(run.standard_output, MatchesRegex("the end took [0-9]+ ms\nlive pipelines: 1\n"));
    const std::size_t took = run.standard_output.find("took ");
    ASSERT_NE(took, std::string::npos);
    // The stop limit is 1000 ms; a second limit would make it 2000.
    EXPECT_LT(std::stoi(run.standard_output.substr(took + 5)), 1500);
    EXPECT_EQ(run.standard_error,
              "1 of 1 sound pipelines did not stop within 1000 ms and were left to end by themselves\n");
}

// The child has none of its parent's streaming threads: it stops nothing and waits for nothing.
TEST_F(SoundAtExitScenarioTest, AChildMadeByForkEndsAtOnceAndLeavesItsParentsSoundsAlone) {
    const platform_support::CapturedRun run = end_while_playing({"fork", wav("cue.wav", 3000)});
    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_THAT(run.standard_output,
                MatchesRegex("live pipelines: 1\nchild ended after [0-9]+ ms\nlive pipelines: 0\n"));
    const std::size_t after = run.standard_output.find("after ");
    ASSERT_NE(after, std::string::npos);
    EXPECT_LT(std::stoi(run.standard_output.substr(after + 6)), 500) << "the child waited";
    EXPECT_EQ(run.standard_error, "");
}

}  // namespace
}  // namespace play_sound_test
