// Processes that end while a sound they did not wait for starts, plays or ends, each a run of
// play_then_return beside this test program. They play through a PulseAudio server of the
// test's own, so each loads a real sink, PulseAudio's, on one of GStreamer's threads while it
// may already be ending.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "common/executable_path.h"
#include "common/utf.h"
#include "platform_support/captured_run.h"
#include "play_sound/wav_file.h"
#include "support/pulseaudio_capture_linux.h"
#include "support/temporary_folder.h"

namespace play_sound_test {
namespace {

using namespace std::chrono_literals;

std::string play_then_return_program() {
    const std::filesystem::path own = common::path_from_utf8(common::executable_path());
    return common::path_to_utf8(own.parent_path() / BRENVIK_PLAY_THEN_RETURN_NAME);
}

TEST(SoundAtExitTest, AProcessThatReturnsWhileItsSoundStartsPlaysOrEndsEndsAsItsMainSaid) {
    // A 60 ms sound; the returns fall from before its pipeline has started to well after its
    // end, eight processes at a time.
    const test_support::TemporaryFolder folder;
    const std::string sound = (folder.path() / "cue.wav").string();
    write_wav(sound, 60);
    constexpr int rounds = 5;
    constexpr int delay_step_ms = 4;
    constexpr int delays = 40;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::vector<std::string> failures;
    const auto run_some = [&] {
        for (int n = next++; n < rounds * delays; n = next++) {
            const std::string delay = std::to_string(n % delays * delay_step_ms);
            std::string failure;
            try {
                // A hang (a lock another process left, a thread waited for) ends in the limit.
                const platform_support::CapturedRun run =
                    platform_support::run_captured({play_then_return_program(), sound, delay}, 20s);
                if (run.exit_status != 0) {
                    failure = "status " + std::to_string(run.exit_status) + ", signal " + std::to_string(run.signal) +
                              ", stderr: " + run.standard_error;
                }
            } catch (const common::Error& error) {
                failure = error.what();
            }
            if (!failure.empty()) {
                const std::lock_guard lock(mutex);
                failures.push_back("returned after " + delay + " ms: " + failure);
            }
        }
    };
    std::vector<std::thread> runners;
    for (int i = 0; i < 8; ++i) {
        runners.emplace_back(run_some);
    }
    for (std::thread& runner : runners) {
        runner.join();
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << rounds * delays
                                  << " runs failed, first: " << (failures.empty() ? "" : failures.front());
}

}  // namespace
}  // namespace play_sound_test
