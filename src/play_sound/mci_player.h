#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "play_sound/mci.h"

namespace play_sound {

// The Windows player over an MCI seam. Each call opens its own device under a fresh alias and
// sends, in order: open "<sound>" alias A; set A time format milliseconds; status A length;
// play A from 0 to <length reply>. A waiting call then sleeps the length and closes the device.
// A call that does not wait returns at once; its device is remembered and closed by a later
// call once MCI no longer reports it "playing". A failed command after open closes the device.
// Safe to call from several threads.
class MciPlayer {
public:
    MciPlayer(Mci& mci, std::function<void(double seconds)> sleep);
    MciPlayer(const MciPlayer&) = delete;
    MciPlayer& operator=(const MciPlayer&) = delete;

    // Throws PlaySoundError for a name holding a double quote (it would end the quoted name
    // early and let the rest of the name become command words) and for any command MCI refuses.
    void play(const std::string& sound, bool block);

private:
    void close_ended_devices();
    void close_quietly(const std::string& alias);

    Mci& mci_;
    std::function<void(double)> sleep_;
    std::mutex playing_mutex_;
    std::vector<std::string> playing_aliases_;
};

}  // namespace play_sound
