#include "play_sound/unwatched_playbacks_linux.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

#include "play_sound/gstreamer_limits.h"
#include "play_sound/pipeline_stop_linux.h"

namespace play_sound {
namespace {

struct Playbacks {
    std::mutex mutex;
    std::condition_variable settled;
    std::set<GstElement*> playing;
    // Pipelines taken out of `playing` whose stop is under way on another thread.
    std::size_t stopping = 0;
};

// Reached by streaming threads and by the stop at the end, so never freed.
Playbacks& playbacks() {
    static auto* const held = new Playbacks;
    return *held;
}

void stop_unwatched_at_exit() {
    Playbacks& held = playbacks();
    std::vector<GstElement*> still_playing;
    {
        const std::lock_guard lock(held.mutex);
        still_playing.assign(held.playing.begin(), held.playing.end());
        held.playing.clear();
    }
    const std::chrono::milliseconds limit = current_gstreamer_limits().stop;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    if (!stop_and_release_within(still_playing, limit)) {
        return;
    }
    // A sound that ended just now may be stopping on one of GStreamer's threads.
    std::unique_lock lock(held.mutex);
    held.settled.wait_until(lock, deadline, [&held] { return held.stopping == 0; });
}

}  // namespace

void hold_unwatched(GstElement* pipeline) {
    static const bool stop_at_exit_arranged = std::atexit(stop_unwatched_at_exit) == 0;
    (void)stop_at_exit_arranged;
    Playbacks& held = playbacks();
    const std::lock_guard lock(held.mutex);
    held.playing.insert(static_cast<GstElement*>(gst_object_ref(pipeline)));
}

void release_unwatched(GstElement* pipeline) {
    Playbacks& held = playbacks();
    {
        const std::lock_guard lock(held.mutex);
        if (held.playing.erase(pipeline) == 0) {
            return;
        }
        ++held.stopping;
    }
    stop_and_release(pipeline);
    const std::lock_guard lock(held.mutex);
    --held.stopping;
    held.settled.notify_all();
}

}  // namespace play_sound
