#include "common/error.h"
#include "play_sound/system_players.h"

namespace play_sound {

// The NSSound/NSURL binding (an Objective-C++ SoundClass) needs the macOS SDK, which no build
// machine of this project has; the player's logic is in macos_player.cpp.
void _play_sound_macos(const std::string&, bool) {
    throw common::ImportError("The macOS sound class (AppKit) is not part of this build");
}

}  // namespace play_sound
