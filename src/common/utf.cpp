/*
 * Converts between UTF-8 and UTF-16 one code point at a time, putting U+FFFD where the input is
 * malformed. Surrogate pairs are split and joined here, while the UTF-8 side is left to
 * decode_utf8 and append_utf8.
 */
#include "common/utf.h"

#include "common/utf8_decoder.h"

namespace common {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void append_utf16(std::u16string& out, char32_t code_point) {
    if (code_point < 0x10000) {
        out += static_cast<char16_t>(code_point);
    } else {
        // U+1F600 leaves the offset 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
        const char32_t offset = code_point - 0x10000;
        out += static_cast<char16_t>(0xD800 + (offset >> 10));
        out += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
    }
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes.
    out.reserve(utf8.size());
    for (std::size_t position = 0; position < utf8.size();) {
        const DecodedCodePoint decoded = decode_utf8(utf8, position);
        append_utf16(out, decoded.valid ? decoded.code_point : replacement_character);
        position += decoded.length;
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t index = 0; index < utf16.size(); ++index) {
        const char16_t unit = utf16[index];
        // The bounds test must come before the look at the next unit, since a high surrogate may
        // end the text.
        if (is_high_surrogate(unit) && index + 1 < utf16.size() && is_low_surrogate(utf16[index + 1])) {
            // Moves past the low half so that the loop does not meet it again as an unpaired
            // surrogate.
            const char16_t low = utf16[++index];
            append_utf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{low} - 0xDC00));
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            append_utf8(out, replacement_character);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

}  // namespace common
