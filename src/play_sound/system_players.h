#pragma once

#include <string>
#include <string_view>

// The per-system players behind play_sound(). Each build holds the one of its own system; the
// others are stand-ins that throw common::ImportError, reached only under a platform override.

namespace play_sound {

enum class Variant { windows, macos, nix };

// "Windows" and "Darwin" as the platform reports them, case included; anything else is nix.
Variant variant_for_system(std::string_view system);

// MCI command strings through winmm.
void _play_sound_windows(const std::string& sound, bool block = true);
// NSSound; its binding cannot be built on the machines this project is built on.
void _play_sound_macos(const std::string& sound, bool block = true);
// A GStreamer 1.0 playbin.
void _play_sound_nix(const std::string& sound, bool block = true);

}  // namespace play_sound
