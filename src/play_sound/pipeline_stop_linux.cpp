#include "play_sound/pipeline_stop_linux.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/logging.h"

namespace play_sound {
namespace {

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

void stop_and_count(GstElement* pipeline, const std::shared_ptr<StopProgress>& progress) {
    stop_and_release(pipeline);
    const std::lock_guard lock(progress->mutex);
    --progress->left;
    progress->stopped.notify_all();
}

}  // namespace

void stop_and_release(GstElement* pipeline) {
    g_object_set_qdata(G_OBJECT(pipeline), stopped_mark(), GINT_TO_POINTER(1));
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

bool stopped_by_player(GstElement* pipeline) {
    return g_object_get_qdata(G_OBJECT(pipeline), stopped_mark()) != nullptr;
}

bool stop_and_release_within(const std::vector<GstElement*>& pipelines, std::chrono::milliseconds limit) {
    if (pipelines.empty()) {
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto progress = std::make_shared<StopProgress>();
    progress->left = pipelines.size();
    for (GstElement* pipeline : pipelines) {
        try {
            std::thread(stop_and_count, pipeline, progress).detach();
        } catch (const std::system_error&) {
            // No thread to be had: stopping here unbounded beats leaving the pipeline playing.
            stop_and_count(pipeline, progress);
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
