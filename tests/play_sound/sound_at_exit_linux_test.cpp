// Processes that end while a sound they did not wait for starts, plays or ends, each a run of
// play_then_return beside this test program. They play through a PulseAudio server of the
// test's own, so each loads a real sink, PulseAudio's, on one of GStreamer's threads while it
// may already be ending. A pipeline left running then may load a plugin while the process
// finalises its libraries, which aborts it now and then; GStreamer's own log shows every time
// that a pipeline was left running.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "platform_support/captured_run.h"
#include "play_sound/wav_file.h"
#include "support/beside_test_program.h"
#include "support/pulseaudio_capture_linux.h"
#include "support/scoped_environment.h"
#include "support/temporary_folder.h"

namespace play_sound_test {
namespace {

using namespace std::chrono_literals;

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// What a run wrote to standard error but GStreamer's log, whose lines begin with the time.
std::string without_gstreamer_log(const std::string& standard_error) {
    std::istringstream lines(standard_error);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(':') != 1 || line.find(" GST_") == std::string::npos) {
            kept += line + "\n";
        }
    }
    return kept;
}

// Why a run of play_then_return failed; nothing when it did not.
std::string failure_of(const platform_support::CapturedRun& run) {
    if (run.exit_status != 0) {
        return "status " + std::to_string(run.exit_status) + ", signal " + std::to_string(run.signal) +
               ", stderr: " + without_gstreamer_log(run.standard_error);
    }
    // The player's pipeline is its one top-level element, "playbin".
    const int started = occurrences(run.standard_error, "<playbin> notifying about state-changed NULL to READY");
    const int stopped = occurrences(run.standard_error, "<playbin> notifying about state-changed READY to NULL");
    if (started == 0) {
        return "GStreamer's log shows no sound pipeline starting";
    }
    if (stopped != started) {
        return "its sound pipeline was still running when it ended";
    }
    // Nothing failed, so nothing is reported: the player's own stop is no failed play.
    const std::string reported = without_gstreamer_log(run.standard_error);
    if (!reported.empty()) {
        return "it reported: " + reported;
    }
    return "";
}

// What failed of `rounds` runs of play_then_return at each delay, each given the state changes
// of GStreamer's log to judge by; nothing when none did. Four processes run at a time, as many
// as the sound server is sure to let in at once.
std::vector<std::string> failures_of_runs(const std::string& sound, const std::vector<int>& delays_ms, int rounds) {
    const test_support::ScopedEnvironment state_changes("GST_DEBUG", "GST_STATES:4");
    const test_support::ScopedEnvironment plain_log("GST_DEBUG_NO_COLOR", "1");
    const int runs = rounds * static_cast<int>(delays_ms.size());
    std::atomic<int> next{0};
    std::mutex mutex;
    std::vector<std::string> failures;
    const auto run_some = [&] {
        for (int n = next++; n < runs; n = next++) {
            const std::string delay = std::to_string(delays_ms[n % delays_ms.size()]);
            std::string failure;
            try {
                // A hang (a lock another process left, a thread waited for) ends in the limit.
                failure = failure_of(platform_support::run_captured({test_support::beside_test_program(BRENVIK_PLAY_THEN_RETURN_NAME), sound, delay}, 20s));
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
    for (int i = 0; i < test_support::PulseaudioCapture::clients_at_once; ++i) {
        runners.emplace_back(run_some);
    }
    for (std::thread& runner : runners) {
        runner.join();
    }
    return failures;
}

// Every `step` milliseconds from 0 to below `end`.
std::vector<int> delays(int end, int step) {
    std::vector<int> all;
    for (int delay = 0; delay < end; delay += step) {
        all.push_back(delay);
    }
    return all;
}

std::string summary(const std::vector<std::string>& failures, int runs) {
    return std::to_string(failures.size()) + " of " + std::to_string(runs) +
           " runs failed, first: " + (failures.empty() ? "" : failures.front());
}

class SoundAtExitTest : public ::testing::Test {
protected:
    const test_support::PulseaudioCapture sound_server;
    const test_support::TemporaryFolder folder;
    // A 60 ms sound.
    const std::string sound = [this] {
        const std::string path = (folder.path() / "cue.wav").string();
        write_wav(path, 60);
        return path;
    }();
};

TEST_F(SoundAtExitTest, AProcessThatReturnsWhileItsSoundStartsPlaysOrEndsStopsItAndEndsAsItsMainSaid) {
    // The returns fall from before the sound's pipeline has started to well after its end.
    const std::vector<std::string> failures = failures_of_runs(sound, delays(160, 4), 5);
    EXPECT_TRUE(failures.empty()) << summary(failures, 200);
}

// The stop at the end must not close the sink while a streaming thread still brings it up and
// asks it what it plays: PulseAudio's sink then locks a main loop that its close has freed. The
// preloaded library holds such a question back for 20 ms, as a busy machine may, so a stop that
// comes during the start meets it; the returns fall within the start.
TEST_F(SoundAtExitTest, AProcessThatReturnsWhileItsSoundStartsNeverCrashesItsSink) {
    const test_support::ScopedEnvironment held_back(
        "LD_PRELOAD", test_support::beside_test_program(BRENVIK_HELD_BACK_SINK_QUERIES_NAME));
    const std::vector<std::string> failures = failures_of_runs(sound, delays(64, 4), 5);
    EXPECT_TRUE(failures.empty()) << summary(failures, 80);
}

}  // namespace
}  // namespace play_sound_test
