#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace common {

// Conversions between UTF-8 and UTF-16. They never fail: malformed input (invalid UTF-8,
// including overlong forms and encoded surrogates; an unpaired UTF-16 surrogate) becomes
// U+FFFD, one for each maximal ill-formed part, as Python's "replace" error handler does.
std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view utf16);

// Paths from and to UTF-8 text (defined per platform).
// Windows: the path holds UTF-16, so the wide file APIs are used and no ANSI code page is
// involved; malformed parts become U+FFFD as above, both ways.
// Linux: file names are bytes, which pass through unchanged both ways, valid UTF-8 or not.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace common
