/*
 * Writes a text as a quoted, escaped literal. The quote is chosen from the whole text first,
 * because each character's escaping depends on it. The text is then decoded one code point at a
 * time: valid ones are copied or escaped by kind, and the bytes of invalid sequences are escaped
 * singly.
 */
#include "common/repr.h"

#include "common/unicode_printable.h"
#include "common/utf8_decoder.h"

namespace common {
namespace {

void append_hex_escape(std::string& out, char prefix, char32_t value, int digits) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '\\';
    out += prefix;
    // Goes from the highest hex digit to the lowest: 0x1f with two digits uses shifts 4 and 0,
    // giving "1" then "f".
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += hex[(value >> shift) & 0xF];
    }
}

void append_escaped(std::string& out, char32_t code_point) {
    if (code_point < 0x100) {
        append_hex_escape(out, 'x', code_point, 2);
    } else if (code_point < 0x10000) {
        append_hex_escape(out, 'u', code_point, 4);
    } else {
        append_hex_escape(out, 'U', code_point, 8);
    }
}

char choose_quote(std::string_view text) {
    const bool has_single = text.find('\'') != std::string_view::npos;
    const bool has_double = text.find('"') != std::string_view::npos;
    // With both kinds present the single quote wins, and those inside the text get a backslash.
    return has_single && !has_double ? '"' : '\'';
}

void append_character(std::string& out, char32_t code_point, std::string_view bytes, char quote) {
    // Tested before is_printable, which would let the quote and backslash through unescaped.
    if (code_point == static_cast<char32_t>(quote) || code_point == '\\') {
        out += '\\';
        out += static_cast<char>(code_point);
    } else if (code_point == '\t') {
        out += "\\t";
    } else if (code_point == '\n') {
        out += "\\n";
    } else if (code_point == '\r') {
        out += "\\r";
    } else if (is_printable(code_point)) {
        out += bytes;
    } else {
        append_escaped(out, code_point);
    }
}

}  // namespace

std::string repr(std::string_view utf8_text) {
    const char quote = choose_quote(utf8_text);
    std::string out;
    out.reserve(utf8_text.size() + 2);
    out += quote;
    for (std::size_t position = 0; position < utf8_text.size();) {
        const DecodedCodePoint decoded = decode_utf8(utf8_text, position);
        if (decoded.valid) {
            append_character(out, decoded.code_point, utf8_text.substr(position, decoded.length), quote);
        } else {
            // A stray byte 0x85 thus reads \x85, the same as a valid U+0085.
            for (std::size_t offset = 0; offset < decoded.length; ++offset) {
                append_hex_escape(out, 'x', static_cast<unsigned char>(utf8_text[position + offset]), 2);
            }
        }
        // The length is at least 1 even for invalid input, so the loop always moves on.
        position += decoded.length;
    }
    out += quote;
    return out;
}

}  // namespace common
