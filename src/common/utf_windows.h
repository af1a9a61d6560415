#pragma once

// Windows-only: included by *_windows.cpp files, where wchar_t holds UTF-16.

#include <string>
#include <string_view>

#include "common/utf.h"

namespace common {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t must hold UTF-16 code units");

// Malformed input becomes U+FFFD, as for utf8_to_utf16 and utf16_to_utf8.
inline std::wstring to_wide(std::string_view utf8) {
    const std::u16string utf16 = utf8_to_utf16(utf8);
    return std::wstring(utf16.begin(), utf16.end());
}

inline std::string from_wide(std::wstring_view wide) {
    const std::u16string utf16(wide.begin(), wide.end());
    return utf16_to_utf8(utf16);
}

}  // namespace common
