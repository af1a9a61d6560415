/*
 * Plays sounds through MCI commands and tracks the devices that outlive their call. play() first
 * closes remembered devices that have ended, then opens its own; a non-waiting call adds its alias
 * to the shared list, so that device stays open until a later play() finds it ended. The mutex
 * guards that list alone and is not held while commands are sent.
 */
#include "play_sound/mci_player.h"

#include <charconv>
#include <exception>
#include <utility>

#include "common/error.h"
#include "common/format.h"
#include "common/logging.h"
#include "common/repr.h"
#include "play_sound/play_sound.h"

namespace play_sound {
namespace {

const common::Logger& logger() {
    return common::get_logger("play_sound");
}

double milliseconds_from_reply(const std::string& length_reply) {
    double milliseconds = 0;
    const char* const end = length_reply.data() + length_reply.size();
    // The whole reply has to be a number: "1500" passes, while "1500 ms" or an empty reply throws.
    const auto result = std::from_chars(length_reply.data(), end, milliseconds);
    if (result.ec != std::errc() || result.ptr != end) {
        throw common::ValueError(common::format_printf("could not convert string to float: %s",
                                                       common::repr(length_reply).c_str()));
    }
    return milliseconds;
}

}  // namespace

MciPlayer::MciPlayer(Mci& mci, std::function<void(double seconds)> sleep)
    : mci_(mci), sleep_(std::move(sleep)) {}

void MciPlayer::play(const std::string& sound, bool block) {
    if (sound.find('"') != std::string::npos) {
        throw PlaySoundError(common::format_printf(
            "Sound name %s holds a double quote, which an MCI command cannot carry",
            common::repr(sound).c_str()));
    }
    close_ended_devices();

    const std::string alias = random_alias();
    winCommand(mci_, {"open \"" + sound + "\" alias", alias});
    double seconds = 0;
    // The device is open from here on, so any failure, a length that does not parse included, has
    // to close it before the exception travels on.
    try {
        // Has to precede the length query: the reply and the "to" position are both in the
        // device's current time format.
        winCommand(mci_, {"set", alias, "time format milliseconds"});
        const std::string length = winCommand(mci_, {"status", alias, "length"});
        winCommand(mci_, {"play", alias, "from 0 to", length});
        if (block) {
            seconds = milliseconds_from_reply(length) / 1000.0;
        }
    } catch (...) {
        close_quietly(alias);
        throw;
    }

    if (!block) {
        const std::lock_guard lock(playing_mutex_);
        playing_aliases_.push_back(alias);
        return;
    }
    sleep_(seconds);
    close_quietly(alias);
}

void MciPlayer::close_ended_devices() {
    std::vector<std::string> remembered;
    {
        // Swapping the list out under the lock hands each alias to one thread, so concurrent calls
        // do not query or close the same device.
        const std::lock_guard lock(playing_mutex_);
        remembered.swap(playing_aliases_);
    }
    std::vector<std::string> still_playing;
    for (const std::string& alias : remembered) {
        // Stays empty when the query fails, so such a device is closed below rather than
        // remembered.
        std::string mode;
        try {
            mode = winCommand(mci_, {"status", alias, "mode"});
        } catch (const PlaySoundError& failure) {
            logger().warning("Unable to ask whether %s still plays: %s", alias.c_str(), failure.what());
        }
        if (mode == "playing") {
            still_playing.push_back(alias);
        } else {
            close_quietly(alias);
        }
    }
    // Appends rather than assigns, since other threads may have added aliases while the lock was
    // free.
    const std::lock_guard lock(playing_mutex_);
    playing_aliases_.insert(playing_aliases_.end(), still_playing.begin(), still_playing.end());
}

// A device that will not close is no reason to fail a sound that played, nor to hide the
// failure that led here.
void MciPlayer::close_quietly(const std::string& alias) {
    try {
        winCommand(mci_, {"close", alias});
    } catch (const PlaySoundError& failure) {
        logger().warning("Unable to close %s: %s", alias.c_str(), failure.what());
    }
}

}  // namespace play_sound
