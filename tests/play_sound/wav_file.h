#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace play_sound_test {

// A 16-bit PCM mono 44.1 kHz WAV holding a quiet 440 Hz tone of the given length: its 44-byte
// header, then 88.2 bytes per millisecond.
std::string wav_bytes(int milliseconds);

// Writes wav_bytes(milliseconds) to the file.
void write_wav(const std::filesystem::path& file, int milliseconds);

// The samples of a 16-bit PCM mono 44.1 kHz WAV file, such as the cue sounds; fails the running
// test, and answers nothing, for any other file.
std::vector<std::int16_t> wav_samples(const std::filesystem::path& file);

}  // namespace play_sound_test
