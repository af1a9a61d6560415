#pragma once

#include <string>
#include <string_view>

namespace hotkeys {

// Full Unicode case mapping, as Python's str.upper() and str.lower() do it: one code point
// may map to several ("ß" upper-cases to "SS"). The key grammar needs the full mapping: a
// single character stands for the code of its upper-case form, and one whose upper-case form
// is longer ("ß") must be refused rather than keep a code of its own, as a simple one-to-one
// mapping would give it.
std::u32string full_upper_case(char32_t code_point);

// The lower-case form of UTF-8 text; bytes that are not valid UTF-8 pass through unchanged.
// The context rule for a word-final capital sigma is not applied.
std::string full_lower_case(std::string_view utf8_text);

}  // namespace hotkeys
