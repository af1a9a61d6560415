/*
 * Converts between UTF-8 text and cp1252 bytes, one character per byte. Decoding goes through
 * character_of and encoding through byte_of, which searches the same table in reverse, so every
 * byte decodes to a character that encodes back to it.
 */
#include <array>
#include <cstdint>

#include "common/utf8_decoder.h"
#include "settings_files/text_codec.h"

namespace settings_files {

namespace {

// Bytes 0x80 to 0x9F; every other byte is the character of the same code.
constexpr std::array<char16_t, 32> high_controls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char32_t character_of(std::uint8_t byte) {
    return byte >= 0x80 && byte <= 0x9F ? high_controls[byte - 0x80] : byte;
}

// Returns false and leaves byte untouched when the character has no byte. U+20AC is found at index
// 0 and gives 0x80, while U+0080 is in neither the direct ranges nor the table and is refused.
bool byte_of(char32_t code_point, std::uint8_t& byte) {
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
        byte = static_cast<std::uint8_t>(code_point);
        return true;
    }
    for (std::size_t i = 0; i < high_controls.size(); ++i) {
        if (high_controls[i] == code_point) {
            byte = static_cast<std::uint8_t>(0x80 + i);
            return true;
        }
    }
    return false;
}

class Cp1252Codec final : public TextCodec {
public:
    std::string name() const override { return "cp1252"; }

    std::string encode(std::string_view utf8_text) const override {
        return encode_by_character(name(), utf8_text, [](std::string_view, char32_t code_point, std::string& bytes) {
            std::uint8_t byte = 0;
            if (!byte_of(code_point, byte)) {
                return false;
            }
            bytes += static_cast<char>(byte);
            return true;
        });
    }

    std::string decode(std::string_view bytes) const override {
        std::string text;
        // Only a lower bound, since bytes from 0x80 up take two or three bytes in UTF-8.
        text.reserve(bytes.size());
        for (char byte : bytes) {
            common::append_utf8(text, character_of(static_cast<std::uint8_t>(byte)));
        }
        return text;
    }
};

}  // namespace

const TextCodec& cp1252_codec() {
    // Built once on the first call, and the reference stays valid until the program exits.
    static const Cp1252Codec codec;
    return codec;
}

}  // namespace settings_files
