#pragma once

#include <gst/gst.h>

#include <optional>

namespace play_sound {

// The pipelines of sounds that nobody waits for. Each is held from its start until its end,
// and when the process ends (std::exit, or a return from main) whatever still plays is stopped
// before the program's static objects go, so that no streaming thread outlives them. From then
// on no sound starts.

// Whether the end of the process has begun.
bool process_ending();

// Starts the pipeline playing and holds a reference of its own on it while it plays; answers
// what starting it answered. Nothing, neither started nor held, once the end of the process has
// begun. A start that is refused holds nothing. The first call arranges the stop at the end.
std::optional<GstStateChangeReturn> start_held(GstElement* pipeline);

// Stops the pipeline within the stop limit and drops its reference, when it is still held; the
// one who takes it out does this, so a sound ending while the process ends is stopped once.
void release_unwatched(GstElement* pipeline);

}  // namespace play_sound
