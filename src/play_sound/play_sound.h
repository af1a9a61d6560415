#pragma once

#include <string>

#include "common/error.h"

namespace play_sound {

// Any failure of the sound system to open, start or decode a sound. Carries only its message.
class PlaySoundError : public common::Error {
public:
    using Error::Error;
};

// Plays the sound file named by `sound`, handed to the sound system unchanged (relative names
// are found from the working folder; off Windows an http(s) URL also works).
// block true: returns once the sound has played. block false: returns as soon as it has started,
// and the sound plays on by itself; its device or pipeline is released after it ends.
// Windows plays through MCI, macOS through its sound class, any other system through a
// GStreamer playbin, chosen by common::current_platform().system at each call.
// Throws PlaySoundError when the sound system refuses the sound.
void play_sound(const std::string& sound, bool block = true);

}  // namespace play_sound
