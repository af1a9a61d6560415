/*
 * Encodes UTF-8 text by handing each character to a callback that knows the target encoding, and
 * words the error when a character does not fit. Encoding stops at the first failure by throwing,
 * so no partial result gets out.
 */
#include "settings_files/text_codec.h"

#include "common/error.h"
#include "common/format.h"
#include "common/utf8_decoder.h"

namespace settings_files {

std::string unencodable_character_message(std::string_view codec_name, char32_t code_point, std::size_t position) {
    const std::string escaped = code_point > 0xFFFF
                                    ? common::format_printf("\\U%08x", static_cast<unsigned>(code_point))
                                    : common::format_printf("\\u%04x", static_cast<unsigned>(code_point));
    // The name is a view that may lack a closing NUL, so its length is passed along with it.
    return common::format_printf("'%.*s' codec can't encode character '%s' in position %zu: character maps to <undefined>",
                                 static_cast<int>(codec_name.size()), codec_name.data(), escaped.c_str(), position);
}

std::string encode_by_character(
    std::string_view codec_name, std::string_view utf8_text,
    const std::function<bool(std::string_view utf8_character, char32_t code_point, std::string& bytes)>&
        append_character) {
    std::string bytes;
    bytes.reserve(utf8_text.size());
    std::size_t position = 0;
    // Counts characters while position counts bytes. In "é€" the second character is at byte 2 but
    // has index 1. Malformed input is reported by byte, an unencodable character by index.
    std::size_t character_index = 0;
    while (position < utf8_text.size()) {
        const common::DecodedCodePoint decoded = common::decode_utf8(utf8_text, position);
        if (!decoded.valid) {
            throw common::ValueError(common::format_printf(
                "'%.*s' codec can't encode byte 0x%02x in position %zu: invalid utf-8",
                static_cast<int>(codec_name.size()), codec_name.data(),
                static_cast<unsigned>(static_cast<unsigned char>(utf8_text[position])), position));
        }
        if (!append_character(utf8_text.substr(position, decoded.length), decoded.code_point, bytes)) {
            throw common::ValueError(unencodable_character_message(codec_name, decoded.code_point, character_index));
        }
        position += decoded.length;
        ++character_index;
    }
    return bytes;
}

}  // namespace settings_files
