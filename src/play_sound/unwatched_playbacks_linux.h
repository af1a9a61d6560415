#pragma once

#include <gst/gst.h>

namespace play_sound {

// The pipelines of sounds that nobody waits for. Each is held from its start until its end,
// and when the process ends (std::exit, or a return from main) whatever still plays is stopped
// before the program's static objects go, so that no streaming thread outlives them.

// Holds a reference of its own on the pipeline. The first call arranges the stop at the end.
void hold_unwatched(GstElement* pipeline);

// Stops the pipeline and drops its reference, when it is still held; the one who takes it out
// does this, so a sound ending while the process ends is stopped once.
void release_unwatched(GstElement* pipeline);

}  // namespace play_sound
