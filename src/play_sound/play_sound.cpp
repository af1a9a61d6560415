#include "play_sound/play_sound.h"

#include "common/platform_info.h"
#include "play_sound/system_players.h"

namespace play_sound {

Variant variant_for_system(std::string_view system) {
    if (system == "Windows") {
        return Variant::windows;
    }
    if (system == "Darwin") {
        return Variant::macos;
    }
    return Variant::nix;
}

// The system cannot change while the program runs, so choosing at each call behaves as a choice
// made once, and lets tests reach the other systems' branches through a platform override.
void play_sound(const std::string& sound, bool block) {
    switch (variant_for_system(common::current_platform().system)) {
    case Variant::windows:
        _play_sound_windows(sound, block);
        return;
    case Variant::macos:
        _play_sound_macos(sound, block);
        return;
    case Variant::nix:
        _play_sound_nix(sound, block);
        return;
    }
}

}  // namespace play_sound
