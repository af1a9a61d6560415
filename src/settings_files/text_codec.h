#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace settings_files {

// A text encoding for settings files. Texts inside are UTF-8; both directions are strict.
class TextCodec {
public:
    virtual ~TextCodec() = default;

    // As failure messages name it: "utf-8", "cp1252".
    virtual std::string name() const = 0;
    // common::ValueError for a character the encoding lacks, or malformed UTF-8.
    virtual std::string encode(std::string_view utf8_text) const = 0;
    // common::ValueError for bytes that are not valid in the encoding.
    virtual std::string decode(std::string_view bytes) const = 0;
};

const TextCodec& utf8_codec();

// Windows-1252 as the Windows code page has it (the five bytes the standard leaves open map
// to U+0081, U+008D, U+008F, U+0090 and U+009D), so Windows bytes can be checked anywhere.
const TextCodec& cp1252_codec();

// The failure message for a character an encoding lacks, at a position counted in characters.
std::string unencodable_character_message(std::string_view codec_name, char32_t code_point, std::size_t position);

// Encodes UTF-8 text one character at a time, so that a failure names the character and its
// place. `append_character` appends the bytes of one character, given as its UTF-8 text and
// its code point, and returns false when the encoding lacks it. common::ValueError for
// malformed UTF-8 or a character the encoding lacks.
std::string encode_by_character(
    std::string_view codec_name, std::string_view utf8_text,
    const std::function<bool(std::string_view utf8_character, char32_t code_point, std::string& bytes)>&
        append_character);

}  // namespace settings_files
