#include "play_sound/pipeline_stop_linux.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/logging.h"

namespace play_sound {
namespace {

void stop_and_release_all(const std::vector<GstElement*>& pipelines) {
    for (GstElement* pipeline : pipelines) {
        stop_and_release(pipeline);
    }
}

// Shared by the waiter and the stopping thread, which may outlive the wait.
struct StopProgress {
    std::mutex mutex;
    std::condition_variable stopped;
    bool done = false;
};

}  // namespace

void stop_and_release(GstElement* pipeline) {
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

bool stop_and_release_within(const std::vector<GstElement*>& pipelines, std::chrono::milliseconds limit) {
    if (pipelines.empty()) {
        return true;
    }
    const std::size_t count = pipelines.size();
    auto progress = std::make_shared<StopProgress>();
    try {
        std::thread([progress, pipelines] {
            stop_and_release_all(pipelines);
            const std::lock_guard lock(progress->mutex);
            progress->done = true;
            progress->stopped.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: stopping here unbounded beats leaving the pipelines playing.
        stop_and_release_all(pipelines);
        return true;
    }
    std::unique_lock lock(progress->mutex);
    if (progress->stopped.wait_for(lock, limit, [&progress] { return progress->done; })) {
        return true;
    }
    common::get_logger("play_sound")
        .warning("Sound pipelines did not stop within %lld ms and were left to end by themselves (%zu asked to stop)",
                 static_cast<long long>(limit.count()), count);
    return false;
}

}  // namespace play_sound
