#pragma once

#include <chrono>

#include "common/scoped_override.h"

namespace play_sound {

// How long the GStreamer player waits on a pipeline before it gives up on it, so that a sound
// system that hangs (a sink that never opens, a stream that stalls) cannot hold the caller or
// the end of the process. A waiting play stops its pipeline before it returns or raises, so one
// whose sound never starts raises after the start limit and the stop limit together, 8 s at
// most; one whose sound stalls, after its length, the end margin and the stop limit.
struct GstreamerLimits {
    // From the start of a waiting play until its sound is heard.
    std::chrono::milliseconds start{5000};
    // Past the sound's length, until its end; with no length known, the longest the sound may
    // play on without moving forward.
    std::chrono::milliseconds end_margin{5000};
    // For a pipeline to stop and let its threads go; one that takes longer is left to itself.
    // A pipeline still starting is let finish its start first, within the same bound, as
    // stopping a sink that a streaming thread is still bringing up can crash the process.
    // Every stop has this bound: after a waiting play, after a sound's end, after a refused
    // start, and at the end of the process, for all the sounds still playing together.
    std::chrono::milliseconds stop{3000};
};

GstreamerLimits current_gstreamer_limits();

// For tests: other limits while alive. Nests like a scope.
class ScopedGstreamerLimits : public common::ScopedOverride<GstreamerLimits> {
public:
    explicit ScopedGstreamerLimits(GstreamerLimits limits);
};

}  // namespace play_sound
