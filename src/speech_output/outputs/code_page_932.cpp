#include "speech_output/outputs/code_page_932.h"

#include "common/utf8_decoder.h"

namespace speech_output::outputs {

std::string to_code_page_932(std::string_view utf8) {
    constexpr char32_t replacement_character = 0xFFFD;
    std::string converted;
    converted.reserve(utf8.size());
    for (std::size_t position = 0; position < utf8.size();) {
        const common::DecodedCodePoint decoded = common::decode_utf8(utf8, position);
        position += decoded.length;
        const char32_t code_point = decoded.valid ? decoded.code_point : replacement_character;
        // The code page holds nothing beyond U+FFFF; handed over whole, a surrogate pair would
        // come back as two question marks.
        const std::optional<std::string> code =
            code_point <= 0xFFFF ? exact_code_page_932(static_cast<char16_t>(code_point)) : std::nullopt;
        converted += code.value_or("?");
    }
    return converted;
}

}  // namespace speech_output::outputs
