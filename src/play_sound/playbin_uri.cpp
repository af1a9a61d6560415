/*
 * Turns a sound name into a URI: web addresses pass through, other names become an absolute file
 * URI. Encoding comes last, on the UTF-8 text of the normalised path, so a "%" in a file name is
 * itself encoded, as "%25".
 */
#include "play_sound/playbin_uri.h"

#include <array>
#include <filesystem>

#include "common/utf.h"

namespace play_sound {
namespace {

bool stands_unencoded(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '_' || byte == '.' || byte == '-' || byte == '~' || byte == '/';
}

}  // namespace

std::string percent_encode_path(std::string_view path) {
    constexpr std::array<char, 16> hex_digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                              '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string encoded;
    encoded.reserve(path.size());
    for (const char character : path) {
        // Where char is signed, a byte above 0x7F would be negative and its shift would index
        // outside hex_digits.
        const auto byte = static_cast<unsigned char>(character);
        if (stands_unencoded(byte)) {
            encoded += character;
        } else {
            encoded += '%';
            // High half first: a blank, 0x20, becomes "%20".
            encoded += hex_digits[byte >> 4];
            encoded += hex_digits[byte & 0x0F];
        }
    }
    return encoded;
}

std::string playbin_uri(const std::string& sound) {
    if (sound.starts_with("http://") || sound.starts_with("https://")) {
        return sound;
    }
    const std::filesystem::path absolute =
        std::filesystem::absolute(common::path_from_utf8(sound)).lexically_normal();
    return "file://" + percent_encode_path(common::path_to_utf8(absolute));
}

}  // namespace play_sound
