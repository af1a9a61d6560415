#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings_files/option_map.h"

namespace settings_files {

// The whole text of an option-per-line file, with LF line ends: the header line, the
// comment block when there is one, then "name=value" for each option in order.
// common::ValueError for an option name holding LF or CR, which would split its line;
// the failures of value_line_text.
std::string render_settings_text(std::string_view header_line, const std::optional<std::string>& comment_block,
                                 const OptionMap& settings);

// Reads the options of a file's text (line ends already LF). A line whose first character
// after white space is "#", or without "=", is skipped; the name is everything before the
// first "=", verbatim; the rest of the line, its LF included, is decoded by
// decode_value_part. A later line of the same name wins, in the place of the first.
// Never fails on content.
OptionMap parse_settings_text(std::string_view text);

}  // namespace settings_files
