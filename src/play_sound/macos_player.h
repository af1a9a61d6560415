#pragma once

#include <functional>
#include <string>

#include "play_sound/macos_sound_class.h"

namespace play_sound {

// The URL text for a sound: a text holding "://" unchanged; otherwise "file://" and the name,
// put after working_folder and "/" unless it begins with "/".
std::string sound_url_text(const std::string& sound, const std::string& working_folder);

// The macOS player: loads the sound from its URL text (against the current working folder),
// plays it and, when block is true, sleeps for its duration. Throws common::OSError
// "Unable to load sound named: <URL text>" when no sound can be made.
void play_through_sound_class(SoundClass& sound_class, const std::function<void(double seconds)>& sleep,
                              const std::string& sound, bool block);

}  // namespace play_sound
