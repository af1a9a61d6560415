#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace play_sound {

struct MciReply {
    std::uint32_t code;  // 0 on success, else an MCI error code
    std::string text;    // the reply buffer up to its first zero byte
};

// The command-string entry of the Windows multimedia interface (winmm), as a seam: the real one
// is winmm_mci(); tests give a recording stand-in.
class Mci {
public:
    virtual ~Mci() = default;
    // mciSendStringA with the command bytes as they stand, a zero-filled 255-byte reply buffer
    // given as 254 long, and no notification window.
    virtual MciReply send_string(const std::string& command) = 0;
    // mciGetErrorStringA's text for the code, read through a buffer of the same size.
    virtual std::string get_error_string(std::uint32_t code) = 0;
};

// Sends one command made of the words joined by single blanks and returns the reply text.
// Throws PlaySoundError for a non-zero code, with the message
// "\n    Error <code> for command:\n        <command>\n    <error text>".
std::string winCommand(Mci& mci, std::initializer_list<std::string_view> command);

// "play_sound_" and the shortest decimal text that reads back as `random_unit`.
std::string make_alias(double random_unit);

// A fresh alias from a random number uniform in [0, 1).
std::string random_alias();

}  // namespace play_sound
