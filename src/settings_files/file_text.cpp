#include "settings_files/file_text.h"

namespace settings_files {

std::string encode_file_text(std::string_view text, const TextFileFormat& format) {
    std::string with_line_ends;
    with_line_ends.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') {
            with_line_ends += format.line_end;
        } else {
            with_line_ends += c;
        }
    }
    return format.codec->encode(with_line_ends);
}

std::string decode_file_text(std::string_view bytes, const TextCodec& codec) {
    const std::string decoded = codec.decode(bytes);
    std::string text;
    text.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i] != '\r') {
            text += decoded[i];
            continue;
        }
        text += '\n';
        if (i + 1 < decoded.size() && decoded[i + 1] == '\n') {
            ++i;
        }
    }
    return text;
}

}  // namespace settings_files
