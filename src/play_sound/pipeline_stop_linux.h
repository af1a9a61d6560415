#pragma once

#include <gst/gst.h>

#include <chrono>
#include <vector>

namespace play_sound {

// Stops the pipeline (state NULL ends its streaming threads and frees the audio device) and
// drops one reference of it, on the caller's thread, however long that takes. The pipeline is
// marked first as stopped by its player, so that what its streaming threads report while it goes
// (a stream cut off, not linked) is not taken for a failed play.
void stop_and_release(GstElement* pipeline);

// Whether the player stopped the pipeline itself (stop_and_release).
bool stopped_by_player(GstElement* pipeline);

// Stops and releases the pipelines as above, each on a thread of its own, all at once, and
// waits at most `limit` for them all: a pipeline stuck in its source or sink (a sound server
// that never answers) is left to finish by itself rather than hold the caller or the others.
// True when every pipeline stopped in time; otherwise logs how many did not.
bool stop_and_release_within(const std::vector<GstElement*>& pipelines, std::chrono::milliseconds limit);

}  // namespace play_sound
