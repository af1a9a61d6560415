/*
 * Refuses each call with an ImportError, whatever the sound or the blocking flag.
 */
#include "common/error.h"
#include "play_sound/system_players.h"

namespace play_sound {

void _play_sound_windows(const std::string&, bool) {
    throw common::ImportError("The Windows multimedia interface (winmm) is not part of this build");
}

}  // namespace play_sound
