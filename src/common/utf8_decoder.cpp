/*
 * Decodes and encodes single UTF-8 sequences. The lead byte fixes the length and the allowed range
 * of the second byte; the bytes after it are then checked and added six bits at a time. On failure
 * the length tells the caller how far to skip before decoding again.
 */
#include "common/utf8_decoder.h"

#include <string>

namespace common {
namespace {

struct LeadByte {
    std::size_t length;
    unsigned char second_min;
    unsigned char second_max;
};

// Narrowing the second byte's range is what rules out overlong forms, surrogates and
// values past U+10FFFF before any decoding.
bool classify_lead(unsigned char byte, LeadByte& lead) {
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of values below
    // 0x80.
    if (byte >= 0xC2 && byte <= 0xDF) {
        lead = {2, 0x80, 0xBF};
    } else if (byte == 0xE0) {
        // A second byte below 0xA0 would encode a value under 0x800, which fits in two bytes.
        lead = {3, 0xA0, 0xBF};
    } else if (byte == 0xED) {
        // From 0xA0 on, the second byte would lead into the surrogates at U+D800. This test must
        // precede the wider range below, which also contains 0xED.
        lead = {3, 0x80, 0x9F};
    } else if (byte >= 0xE1 && byte <= 0xEF) {
        lead = {3, 0x80, 0xBF};
    } else if (byte == 0xF0) {
        lead = {4, 0x90, 0xBF};
    } else if (byte >= 0xF1 && byte <= 0xF3) {
        lead = {4, 0x80, 0xBF};
    } else if (byte == 0xF4) {
        // 0xF4 0x90 would already be 0x110000, past the last code point.
        lead = {4, 0x80, 0x8F};
    } else {
        return false;
    }
    return true;
}

}  // namespace

DecodedCodePoint decode_utf8(std::string_view text, std::size_t position) noexcept {
    const auto first = static_cast<unsigned char>(text[position]);
    if (first < 0x80) {
        return {first, 1, true};
    }
    LeadByte lead{};
    if (!classify_lead(first, lead)) {
        return {0, 1, false};
    }
    // Keeps the lead's payload bits: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    char32_t code_point = first & (0x7Fu >> lead.length);
    for (std::size_t offset = 1; offset < lead.length; ++offset) {
        if (position + offset >= text.size()) {
            return {0, offset, false};
        }
        const auto byte = static_cast<unsigned char>(text[position + offset]);
        const unsigned char min = offset == 1 ? lead.second_min : 0x80;
        const unsigned char max = offset == 1 ? lead.second_max : 0xBF;
        if (byte < min || byte > max) {
            // The offending byte is not consumed, as it may start a sequence itself: for E2 82 41
            // the length is 2, and the next call reads 41.
            return {0, offset, false};
        }
        // E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
        code_point = (code_point << 6) | (byte & 0x3Fu);
    }
    return {code_point, lead.length, true};
}

void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        // Reverses the decoder's steps: 0x20AC splits into 0x2, 0x02 and 0x2C, giving E2 82 AC.
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

}  // namespace common
