#pragma once

#include <cstdio>
#include <string>

// For the fake client libraries: what an export received, written as text for their logs. They
// are built on their own, without the program's libraries, so this stands alone.
namespace speech_output_test::fake_client_text {

// UTF-16 as UTF-8; a lone surrogate is written as the three bytes of its own value.
inline std::string utf8_from(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        char32_t code = *text;
        if (code >= 0xD800 && code < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[1] - 0xDC00);
            ++text;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// Bytes with everything outside printable ASCII as \xNN.
inline std::string escaped_bytes(const char* bytes) {
    std::string out;
    for (; *bytes != 0; ++bytes) {
        const auto code = static_cast<unsigned char>(*bytes);
        if (code >= 0x20 && code < 0x7f) {
            out += *bytes;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", code);
            out += escape;
        }
    }
    return out;
}

}  // namespace speech_output_test::fake_client_text
