/*
 * Counts the samples the shared eSpeak engine synthesises in one process-wide total, and wraps
 * that engine so that requests are logged and then passed on.
 */
#include "speech_output/espeak_capture.h"

#include <atomic>
#include <span>

#include "speech_output/outputs/espeak_core.h"

namespace speech_output_test {
namespace {

std::atomic<std::size_t>& sample_count() {
    static std::atomic<std::size_t> count{0};
    return count;
}

}  // namespace

void capture_espeak() {
    speech_output::outputs::load_espeak_core([](std::span<const short> samples) { sample_count() += samples.size(); });
}

std::size_t espeak_samples() {
    return sample_count().load();
}

RecordingESpeakCore::RecordingESpeakCore() : real_(speech_output::outputs::load_espeak_core()) {}

void RecordingESpeakCore::synth(std::string_view text) {
    // Logged before the call, so a request that throws still appears.
    calls_.push_back("synth " + std::string(text));
    real_->synth(text);
}

void RecordingESpeakCore::cancel() {
    calls_.push_back("cancel");
    real_->cancel();
}

}  // namespace speech_output_test
