#include "settings_files/text_whitespace.h"

#include "common/utf8_decoder.h"

namespace settings_files {

bool is_white_space(char32_t code_point) noexcept {
    switch (code_point) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
        case 0x1C: case 0x1D: case 0x1E: case 0x1F: case 0x20:
        case 0x85: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return code_point >= 0x2000 && code_point <= 0x200A;
    }
}

std::string_view strip_leading_white_space(std::string_view text) noexcept {
    std::size_t position = 0;
    // Nearly every line starts with an ASCII character that is not white space: done at once.
    if (!text.empty() && static_cast<unsigned char>(text[0]) < 0x80 &&
        !is_white_space(static_cast<unsigned char>(text[0]))) {
        return text;
    }
    while (position < text.size()) {
        const common::DecodedCodePoint decoded = common::decode_utf8(text, position);
        if (!decoded.valid || !is_white_space(decoded.code_point)) {
            break;
        }
        position += decoded.length;
    }
    return text.substr(position);
}

std::string_view strip_trailing_white_space(std::string_view text) noexcept {
    // An ASCII byte is always a character of its own, so ASCII white space comes off the
    // end directly, and a text that ends in another ASCII character is done.
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 0x80) {
        if (!is_white_space(static_cast<unsigned char>(text.back()))) {
            return text;
        }
        text.remove_suffix(1);
    }
    // Past that, walk forward, since UTF-8 is decoded from the front; remember where the
    // last character that is not white space ends.
    std::size_t kept = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        const common::DecodedCodePoint decoded = common::decode_utf8(text, position);
        position += decoded.length;
        if (!decoded.valid || !is_white_space(decoded.code_point)) {
            kept = position;
        }
    }
    return text.substr(0, kept);
}

std::string_view strip_white_space(std::string_view text) noexcept {
    return strip_trailing_white_space(strip_leading_white_space(text));
}

}  // namespace settings_files
