#pragma once

namespace play_sound {

// Sleeps the calling thread for a fractional number of seconds; zero or less returns at once.
void sleep_seconds(double seconds);

}  // namespace play_sound
