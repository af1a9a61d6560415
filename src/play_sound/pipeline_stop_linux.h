#pragma once

#include <gst/gst.h>

#include <chrono>
#include <vector>

namespace play_sound {

// Stops the pipeline (state NULL ends its streaming threads and frees the audio device) and
// drops one reference of it, on the caller's thread, however long that takes.
void stop_and_release(GstElement* pipeline);

// Stops and releases the pipelines as above, on a thread of its own. Waits for that at most `limit`: a
// pipeline stuck in its sink (a sound server that never answers) is left to finish by itself
// rather than hold the caller. True when every pipeline stopped in time.
bool stop_and_release_within(const std::vector<GstElement*>& pipelines, std::chrono::milliseconds limit);

}  // namespace play_sound
