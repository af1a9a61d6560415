#pragma once

#include <cstddef>
#include <string_view>

namespace common {

struct DecodedCodePoint {
    char32_t code_point;  // meaningful only when valid
    std::size_t length;   // bytes consumed, at least 1
    bool valid;
};

// Decodes the UTF-8 sequence starting at text[position] (position < text.size()).
// Overlong forms, surrogates and values past U+10FFFF are invalid. An invalid sequence
// consumes its maximal subpart: the longest prefix that could have begun a valid sequence,
// or the single offending byte.
DecodedCodePoint decode_utf8(std::string_view text, std::size_t position) noexcept;

// Appends the UTF-8 form of a code point (at most U+10FFFF, not a surrogate).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace common
