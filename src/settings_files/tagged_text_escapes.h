#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace settings_files {

// The text of a V line: backslash, NUL, LF, CR and U+001A as \u escapes, characters past
// U+00FF as \uXXXX or \UXXXXXXXX, every other character as its one byte. The "(" of each
// "(ls_nl)" is escaped too, so a text never holds the line-end marker of the file.
// common::ValueError for malformed UTF-8.
std::string escape_unicode_line(std::string_view utf8_text);

// The reverse (raw-unicode-escape): bytes are characters U+0000 to U+00FF, and a \u or \U
// escape counts only after an odd run of backslashes. Nothing for a cut or out-of-range
// escape, or one naming a surrogate, which a UTF-8 text cannot hold.
std::optional<std::string> unescape_unicode_line(std::string_view bytes);

// The argument of an S line: a quoted byte string with C-like escapes, which must be ASCII.
std::optional<std::string> unescape_quoted_string(std::string_view argument);

}  // namespace settings_files
