#pragma once

#include <string>
#include <string_view>

#include "settings_files/value.h"

namespace settings_files {

// How one option value stands behind "name=" in a settings file, and back.

// The line-end marker: one LF inside a value.
inline constexpr std::string_view line_end_marker = "(ls_nl)";
// The date rule in strftime notation.
inline constexpr std::string_view ISO8601 = "%Y-%m-%dT%H:%M:%SZ";

// The value text of an option line, without the line end:
//   - a text: itself, every LF as "(ls_nl)"; but a text that would not read back as itself
//     that way (it holds a CR or the marker, ends in white space, has the date shape, or
//     begins with a tagged form such as "N.") is written in the tagged form instead;
//   - a date or date-time: by ISO8601;
//   - anything else: the tagged form, every LF as "(ls_nl)".
// Failures: common::TypeError for a date inside a container or a time of day anywhere,
// common::ValueError for a text that is not valid UTF-8.
std::string value_line_text(const Value& value);

// The value of everything after the first "=" of a line (its LF included): the marker
// becomes LF; then a tagged form, else the text without trailing white space read as a
// date-time when it matches the date rule in full, else that text.
Value decode_value_part(std::string_view value_part);

// The tagged form as text, one character per byte, LF not yet replaced by the marker.
std::string safe_pickle_str(const Value& value);
// One character per byte, the character's code equal to the byte.
std::string pickled_str(std::string_view bytes);
// The plain value a text encodes in the tagged form; TaggedFormError when it encodes none.
// A text whose characters are all at most U+00FF stands for one byte each, so characters
// 128 to 255 written by safe_pickle_str read back unchanged; any other text is taken as its
// UTF-8 bytes.
Value safe_pickle_obj(std::string_view text);
// The text form that listings use.
std::string str_(const Value& data);

}  // namespace settings_files
