/*
 * Plays sounds through the MCI string commands of winmm. One adapter turns each command or error
 * lookup into a winmm call, and a single player, built on the first sound and kept for later ones,
 * works through that adapter.
 */
#include <windows.h>
#include <mmsystem.h>

#include <array>

#include "play_sound/mci_player.h"
#include "play_sound/sleep.h"
#include "play_sound/system_players.h"
#include "play_sound/winmm_mci.h"

namespace play_sound {
namespace {

// Both buffers are handed over one byte shorter than they are, so the text always ends in zero.
constexpr UINT mci_buffer_length = 254;
using MciBuffer = std::array<char, 255>;

class WinmmMci final : public Mci {
public:
    MciReply send_string(const std::string& command) override {
        // Zero-filled, so the reply is an empty string when winmm writes nothing into it.
        MciBuffer reply{};
        const MCIERROR code = mciSendStringA(command.c_str(), reply.data(), mci_buffer_length, nullptr);
        return {static_cast<std::uint32_t>(code), std::string(reply.data())};
    }

    std::string get_error_string(std::uint32_t code) override {
        MciBuffer text{};
        mciGetErrorStringA(code, text.data(), mci_buffer_length);
        return std::string(text.data());
    }
};

}  // namespace

Mci& winmm_mci() {
    static WinmmMci mci;
    return mci;
}

void _play_sound_windows(const std::string& sound, bool block) {
    static MciPlayer player(winmm_mci(), sleep_seconds);
    player.play(sound, block);
}

}  // namespace play_sound
