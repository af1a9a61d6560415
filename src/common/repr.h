#pragma once

#include <string>
#include <string_view>

namespace common {

// The printable form of a text, as Python's repr() writes a str; used for %r fields in
// messages and log lines.
//   - Quoted with ' , or with " when the text holds a ' and no ".
//   - Backslash and the enclosing quote are escaped; tab, line feed and carriage return
//     become \t \n \r; other characters that are not printable (see is_printable) become
//     \xNN, \uNNNN or \UNNNNNNNN (lower-case hex); printable characters stay as UTF-8.
//   - Each byte that is not part of valid UTF-8 is written as \xNN.
std::string repr(std::string_view utf8_text);

}  // namespace common
