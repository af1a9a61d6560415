/*
 * Turns a sound name into URL text, has the sound class load it, starts it and, for a blocking
 * call, sleeps for the duration it reports. The sound class and the sleep are passed in, so the
 * logic here calls no macOS API itself.
 */
#include "play_sound/macos_player.h"

#include <filesystem>

#include "common/error.h"
#include "common/utf.h"

namespace play_sound {

std::string sound_url_text(const std::string& sound, const std::string& working_folder) {
    if (sound.find("://") != std::string::npos) {
        return sound;
    }
    if (sound.starts_with('/')) {
        return "file://" + sound;
    }
    return "file://" + working_folder + "/" + sound;
}

void play_through_sound_class(SoundClass& sound_class, const std::function<void(double seconds)>& sleep,
                              const std::string& sound, bool block) {
    const std::string url_text = sound_url_text(sound, common::path_to_utf8(std::filesystem::current_path()));
    const std::unique_ptr<Sound> loaded = sound_class.load_by_reference(url_text);
    if (!loaded) {
        throw common::OSError("Unable to load sound named: " + url_text);
    }
    loaded->play();
    if (block) {
        sleep(loaded->duration());
    }
}

}  // namespace play_sound
