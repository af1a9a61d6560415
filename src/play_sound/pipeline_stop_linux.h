#pragma once

#include <gst/gst.h>

#include <chrono>
#include <vector>

namespace play_sound {

// Whether the player stopped the pipeline itself (stop_and_release_within): what its streaming
// threads report while it goes is then no failed play.
bool stopped_by_player(GstElement* pipeline);

// Stops the pipelines (state NULL ends their streaming threads and frees the audio device) and
// drops one reference of each, each on a thread of its own, all at once, and waits at most
// `limit` for them all: a pipeline stuck in its source or sink (a sound server that never
// answers) is left to finish by itself rather than hold the caller or the others. A pipeline
// still starting is let finish its start first, within the same limit. True when every
// pipeline stopped in time; otherwise logs how many did not.
bool stop_and_release_within(const std::vector<GstElement*>& pipelines, std::chrono::milliseconds limit);

// The same within what is left of `limit` counted from `started`, for a caller that spent part
// of its limit before it came to stopping.
bool stop_and_release_within(const std::vector<GstElement*>& pipelines, std::chrono::milliseconds limit,
                             std::chrono::steady_clock::time_point started);

}  // namespace play_sound
