#include "play_sound/pipeline_stop_linux.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/logging.h"

namespace play_sound {
namespace {

using Clock = std::chrono::steady_clock;

GQuark stopped_mark() {
    static const GQuark mark = g_quark_from_static_string("brenvik-stopped-by-player");
    return mark;
}

// Shared by the waiter and the stopping threads, which may outlive the wait.
struct StopProgress {
    std::mutex mutex;
    std::condition_variable stopped;
    std::size_t left = 0;
};

// A pipeline still starting has a streaming thread bringing its sink up, which a stop then
// races: playbin takes its audio sink down to NULL before it stops the threads that feed it,
// and PulseAudio's sink, queried by such a thread just then, locks the main loop that its last
// instance in the process has freed, which aborts the process. So the stop first lets the start
// settle (prerolled, failed or ended), but no later than the stop's own deadline.
void let_start_settle(GstElement* pipeline, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
    if (left.count() > 0) {
        gst_element_get_state(pipeline, nullptr, nullptr, static_cast<GstClockTime>(left.count()));
    }
}

// Marks the pipeline as stopped by its player, so that what its streaming threads report while
// it goes (a stream cut off, not linked) is not taken for a failed play, then stops it (state
// NULL ends its streaming threads and frees the audio device) and drops one reference of it.
void stop_and_release(GstElement* pipeline, Clock::time_point deadline) {
    let_start_settle(pipeline, deadline);
    g_object_set_qdata(G_OBJECT(pipeline), stopped_mark(), GINT_TO_POINTER(1));
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

void stop_and_count(GstElement* pipeline, Clock::time_point deadline, const std::shared_ptr<StopProgress>& progress) {
    stop_and_release(pipeline, deadline);
    const std::lock_guard lock(progress->mutex);
    --progress->left;
    progress->stopped.notify_all();
}

}  // namespace

bool stopped_by_player(GstElement* pipeline) {
    return g_object_get_qdata(G_OBJECT(pipeline), stopped_mark()) != nullptr;
}

bool stop_and_release_within(const std::vector<GstElement*>& pipelines, std::chrono::milliseconds limit) {
    return stop_and_release_within(pipelines, limit, Clock::now());
}

bool stop_and_release_within(const std::vector<GstElement*>& pipelines, std::chrono::milliseconds limit,
                             Clock::time_point started) {
    if (pipelines.empty()) {
        return true;
    }
    const Clock::time_point deadline = started + limit;
    auto progress = std::make_shared<StopProgress>();
    progress->left = pipelines.size();
    for (GstElement* pipeline : pipelines) {
        try {
            std::thread(stop_and_count, pipeline, deadline, progress).detach();
        } catch (const std::system_error&) {
            // No thread to be had: stopping here unbounded beats leaving the pipeline playing.
            stop_and_count(pipeline, deadline, progress);
        }
    }
    std::unique_lock lock(progress->mutex);
    if (progress->stopped.wait_until(lock, deadline, [&progress] { return progress->left == 0; })) {
        return true;
    }
    common::get_logger("play_sound")
        .warning("%zu of %zu sound pipelines did not stop within %lld ms and were left to end by themselves",
                 progress->left, pipelines.size(), static_cast<long long>(limit.count()));
    return false;
}

}  // namespace play_sound
