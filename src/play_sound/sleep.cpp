/*
 * Blocks the calling thread for fractional seconds; NaN fails the comparison and returns at once.
 */
#include "play_sound/sleep.h"

#include <chrono>
#include <thread>

namespace play_sound {

void sleep_seconds(double seconds) {
    if (seconds > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

}  // namespace play_sound
