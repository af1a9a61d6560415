#pragma once

#include <string_view>

namespace settings_files {

// White space as the settings files count it: tab, LF, VT, FF, CR, the separators U+001C to
// U+001F, space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F
// and U+3000. The text is UTF-8; a malformed sequence is never white space.
bool is_white_space(char32_t code_point) noexcept;

std::string_view strip_leading_white_space(std::string_view text) noexcept;
std::string_view strip_trailing_white_space(std::string_view text) noexcept;
std::string_view strip_white_space(std::string_view text) noexcept;

}  // namespace settings_files
