#pragma once

#include <filesystem>

namespace play_sound_testing {

// Writes a 16-bit PCM mono 44.1 kHz WAV holding a quiet 440 Hz tone of the given length.
void write_wav(const std::filesystem::path& file, int milliseconds);

// A fresh folder under the system's temporary folder, removed with its content at the end.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace play_sound_testing
