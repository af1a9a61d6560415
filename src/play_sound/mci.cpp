/*
 * Joins words into MCI command strings, sends them through an Mci and turns a non-zero reply code
 * into a PlaySoundError. It also makes the random aliases by which a caller can address one open
 * device across several commands.
 */
#include "play_sound/mci.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <random>

#include "play_sound/play_sound.h"

namespace play_sound {
namespace {

std::string join_words(std::initializer_list<std::string_view> words) {
    std::string joined;
    for (const std::string_view word : words) {
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += word;
    }
    return joined;
}

double random_unit() {
    // One engine per thread, seeded on that thread's first call, so threads draw numbers without a
    // lock.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    // 53 random bits scaled by 2^-53: every value is exact and 1.0 can never come out, which
    // std::uniform_real_distribution does not promise.
    return static_cast<double>(engine() >> 11) * 0x1.0p-53;
}

}  // namespace

std::string winCommand(Mci& mci, std::initializer_list<std::string_view> command) {
    const std::string command_text = join_words(command);
    MciReply reply = mci.send_string(command_text);
    if (reply.code != 0) {
        const std::string error_text = mci.get_error_string(reply.code);
        throw PlaySoundError("\n    Error " + std::to_string(reply.code) + " for command:\n        " +
                             command_text + "\n    " + error_text);
    }
    return std::move(reply.text);
}

std::string make_alias(double random_unit) {
    // The shortest form of a double takes at most 24 characters, so 32 suffice and result.ec needs
    // no check; 0.5 gives "play_sound_0.5".
    std::array<char, 32> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), random_unit);
    return "play_sound_" + std::string(digits.data(), result.ptr);
}

std::string random_alias() {
    return make_alias(random_unit());
}

}  // namespace play_sound
