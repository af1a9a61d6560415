#include "play_sound/unwatched_playbacks_linux.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

#include "common/logging.h"
#include "play_sound/gstreamer_limits.h"
#include "play_sound/pipeline_stop_linux.h"

namespace play_sound {
namespace {

using Clock = std::chrono::steady_clock;

struct Playbacks {
    // Timed, as the stop at the end waits for nothing beyond its limit.
    std::timed_mutex mutex;
    std::condition_variable_any settled;
    std::set<GstElement*> playing;
    // Pipelines in `playing` whose start is under way: the stop at the end waits for them, so
    // that no start comes after their stop.
    std::size_t starting = 0;
    // Pipelines taken out of `playing` whose stop is under way on another thread.
    std::size_t stopping = 0;
    bool ending = false;
    // The process whose pipelines these are: a child made by fork has none of their threads.
    pid_t owner = getpid();
};

// Reached by streaming threads and by the stop at the end, so never freed.
Playbacks& playbacks() {
    static auto* const held = new Playbacks;
    return *held;
}

void stop_unwatched_at_exit() {
    Playbacks& held = playbacks();
    if (getpid() != held.owner) {
        return;
    }
    const std::chrono::milliseconds limit = current_gstreamer_limits().stop;
    const Clock::time_point started = Clock::now();
    const Clock::time_point deadline = started + limit;
    std::vector<GstElement*> still_playing;
    {
        std::unique_lock lock(held.mutex, deadline);
        if (!lock.owns_lock()) {
            return;  // only a thread stuck while it held the lock keeps it that long
        }
        held.ending = true;
        // A start that hangs (a sound server that never answers) is stopped with the others,
        // and left to itself with them.
        held.settled.wait_until(lock, deadline, [&held] { return held.starting == 0; });
        still_playing.assign(held.playing.begin(), held.playing.end());
        held.playing.clear();
    }
    // One limit for the whole end: what the starts took is not given again to the stop.
    if (!stop_and_release_within(still_playing, limit, started)) {
        return;
    }
    // A sound that ended just now may be stopping on one of GStreamer's threads.
    std::unique_lock lock(held.mutex, deadline);
    if (lock.owns_lock()) {
        held.settled.wait_until(lock, deadline, [&held] { return held.stopping == 0; });
    }
}

}  // namespace

bool process_ending() {
    Playbacks& held = playbacks();
    const std::lock_guard lock(held.mutex);
    return held.ending;
}

std::optional<GstStateChangeReturn> start_held(GstElement* pipeline) {
    static const bool stop_at_exit_arranged = std::atexit(stop_unwatched_at_exit) == 0;
    (void)stop_at_exit_arranged;
    Playbacks& held = playbacks();
    {
        const std::lock_guard lock(held.mutex);
        if (held.ending) {
            return std::nullopt;
        }
        held.playing.insert(static_cast<GstElement*>(gst_object_ref(pipeline)));
        ++held.starting;
    }
    const GstStateChangeReturn result = gst_element_set_state(pipeline, GST_STATE_PLAYING);
    const std::lock_guard lock(held.mutex);
    --held.starting;
    held.settled.notify_all();
    // A refused start may already have posted its error, whose release then finds nothing held;
    // the caller's reference still stops the pipeline.
    if (result != GST_STATE_CHANGE_ASYNC && held.playing.erase(pipeline) != 0) {
        gst_object_unref(pipeline);
    }
    return result;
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
    stop_and_release_within({pipeline}, current_gstreamer_limits().stop);
    const std::lock_guard lock(held.mutex);
    --held.stopping;
    held.settled.notify_all();
}

}  // namespace play_sound
