/*
 * Converts between UTF-8 text and the two escaped line forms that tagged values use for text. The
 * writer escapes texts for V lines, and the reader undoes V and S lines through the two unescape
 * functions. Escaping throws on bad input, while unescaping returns nothing, which the reader
 * turns into its own failure.
 */
#include "settings_files/tagged_text_escapes.h"

#include <cstdint>

#include "common/error.h"
#include "common/format.h"
#include "common/utf8_decoder.h"

namespace settings_files {

namespace {

constexpr std::string_view line_marker = "(ls_nl)";

// Returns -1 for a character that is no hex digit, which callers must test before using the
// result.
int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool is_octal(char c) {
    return c >= '0' && c <= '7';
}

}  // namespace

std::string escape_unicode_line(std::string_view utf8_text) {
    std::string bytes;
    bytes.reserve(utf8_text.size());
    std::size_t position = 0;
    while (position < utf8_text.size()) {
        const common::DecodedCodePoint decoded = common::decode_utf8(utf8_text, position);
        if (!decoded.valid) {
            throw common::ValueError(common::format_printf("the text is not valid UTF-8 at byte %zu", position));
        }
        const char32_t c = decoded.code_point;
        if (c == '\\' || c == 0 || c == '\n' || c == '\r' || c == 0x1A ||
            (c == '(' && utf8_text.substr(position).starts_with(line_marker))) {
            bytes += common::format_printf("\\u%04x", static_cast<unsigned>(c));
        } else if (c <= 0xFF) {
            // One byte per character, not UTF-8: U+00E9 takes two bytes in the input and becomes
            // the single byte 0xE9.
            bytes += static_cast<char>(c);
        } else if (c <= 0xFFFF) {
            bytes += common::format_printf("\\u%04x", static_cast<unsigned>(c));
        } else {
            bytes += common::format_printf("\\U%08x", static_cast<unsigned>(c));
        }
        position += decoded.length;
    }
    return bytes;
}

std::optional<std::string> unescape_unicode_line(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t position = 0;
    while (position < bytes.size()) {
        if (bytes[position] != '\\') {
            // The cast matters where char is signed: 0xE9 must become U+00E9, not a negative
            // number widened to a huge code point.
            common::append_utf8(text, static_cast<std::uint8_t>(bytes[position]));
            ++position;
            continue;
        }
        // The run is copied whole, without halving. Before u0041, one backslash gives "A", two
        // stay as two backslashes and the plain letters, and three give two backslashes and "A".
        const std::size_t run_start = position;
        while (position < bytes.size() && bytes[position] == '\\') {
            text += '\\';
            ++position;
        }
        const bool odd_run = (position - run_start) % 2 == 1;
        if (!odd_run || position >= bytes.size() || (bytes[position] != 'u' && bytes[position] != 'U')) {
            continue;
        }
        text.pop_back();  // the backslash that starts the escape
        const std::size_t digit_count = bytes[position] == 'u' ? 4 : 8;
        ++position;
        // The position is at most the size here, so the subtraction cannot wrap.
        if (bytes.size() - position < digit_count) {
            return std::nullopt;
        }
        char32_t code_point = 0;
        for (std::size_t i = 0; i < digit_count; ++i) {
            const int digit = hex_value(bytes[position + i]);
            if (digit < 0) {
                return std::nullopt;
            }
            // Eight hex digits fill 32 bits exactly, so nothing overflows before the range check
            // below.
            code_point = code_point * 16 + static_cast<char32_t>(digit);
        }
        position += digit_count;
        if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
            return std::nullopt;
        }
        common::append_utf8(text, code_point);
    }
    return text;
}

std::optional<std::string> unescape_quoted_string(std::string_view argument) {
    // The length is tested first: a lone quote is its own first and last character and would
    // otherwise pass.
    if (argument.size() < 2 || argument.front() != argument.back() ||
        (argument.front() != '\'' && argument.front() != '"')) {
        return std::nullopt;
    }
    const std::string_view inner = argument.substr(1, argument.size() - 2);
    std::string bytes;
    std::size_t position = 0;
    while (position < inner.size()) {
        const char c = inner[position++];
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (position >= inner.size()) {
            return std::nullopt;  // a trailing backslash
        }
        const char escaped = inner[position++];
        switch (escaped) {
            // An escaped newline vanishes from the text. The reader cuts its lines at LF, so it
            // never passes one.
            case '\n':
                break;
            case '\\':
            case '\'':
            case '"':
                bytes += escaped;
                break;
            case 'a': bytes += '\a'; break;
            case 'b': bytes += '\b'; break;
            case 'f': bytes += '\f'; break;
            case 'n': bytes += '\n'; break;
            case 'r': bytes += '\r'; break;
            case 't': bytes += '\t'; break;
            case 'v': bytes += '\v'; break;
            case 'x': {
                // The length test guards both digit reads. \x41 gives 4 * 16 + 1 = 65, "A".
                if (inner.size() - position < 2 || hex_value(inner[position]) < 0 ||
                    hex_value(inner[position + 1]) < 0) {
                    return std::nullopt;
                }
                bytes += static_cast<char>(hex_value(inner[position]) * 16 + hex_value(inner[position + 1]));
                position += 2;
                break;
            }
            default:
                if (is_octal(escaped)) {
                    int value = escaped - '0';
                    // Takes at most three octal digits in all: \101 is 65, and a fourth digit is
                    // ordinary text. \777 is 511, which the mask cuts to 255.
                    for (int extra = 0; extra < 2 && position < inner.size() && is_octal(inner[position]); ++extra) {
                        value = value * 8 + (inner[position++] - '0');
                    }
                    bytes += static_cast<char>(value & 0xFF);
                } else {
                    // An unknown escape keeps its backslash, so \q stays two characters.
                    bytes += '\\';
                    bytes += escaped;
                }
        }
    }
    // Checked after unescaping, so \xe9 is refused just like a raw 0xE9 byte.
    for (char byte : bytes) {
        if (static_cast<std::uint8_t>(byte) >= 0x80) {
            return std::nullopt;  // such strings are read as ASCII
        }
    }
    return bytes;
}

}  // namespace settings_files
