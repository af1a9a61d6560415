/*
 * Converts between text with LF line ends and the bytes of a settings file. Writing replaces line
 * ends before encoding and reading decodes before replacing them, so both work on decoded text and
 * the codec handles the line ends too.
 */
#include "settings_files/file_text.h"

namespace settings_files {

std::string encode_file_text(std::string_view text, const TextFileFormat& format) {
    std::string with_line_ends;
    // Room for one extra byte per 16: 1600 bytes reserve 1700.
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
    std::string decoded = codec.decode(bytes);
    std::size_t line_end = decoded.find('\r');
    if (line_end == std::string::npos) {
        return decoded;
    }
    // CR LF and a lone CR both become LF; the text between them is copied in runs.
    std::string text;
    text.reserve(decoded.size());
    std::size_t start = 0;
    for (; line_end != std::string::npos; line_end = decoded.find('\r', start)) {
        text.append(decoded, start, line_end - start);
        text += '\n';
        start = line_end + 1;
        // The bounds check covers a CR as the last character. "a\r\nb\rc" becomes "a\nb\nc".
        if (start < decoded.size() && decoded[start] == '\n') {
            ++start;
        }
    }
    text.append(decoded, start);
    return text;
}

}  // namespace settings_files
