#pragma once

#include <filesystem>

namespace play_sound_test {

// Writes a 16-bit PCM mono 44.1 kHz WAV holding a quiet 440 Hz tone of the given length.
void write_wav(const std::filesystem::path& file, int milliseconds);

}  // namespace play_sound_test
