#pragma once

#include <string>
#include <string_view>

#include "settings_files/value.h"

namespace settings_files {

// The one YAML 1.1 scalar resolver, used by the reader and by the writer so that every
// value written reads back as the same kind.

// What an untagged, unquoted scalar reads as:
//   null       ~ null Null NULL and the empty scalar
//   boolean    yes no on off true false, in lower case, Capitalised or UPPER case
//   integer    decimal, 0x hex, 0o or 0 octal, 0b binary, base 60 (1:30), "_" between digits
//   real       1.5 1.5e+3 1e3 .5 base 60 (1:30.5) .inf -.inf .nan
//   timestamp  2001-12-14, 2001-12-14t21:59:43.10-05:00, 2001-12-14 21:59:43.10 Z
//   text       everything else
enum class YamlScalarKind { null, boolean, integer, real, timestamp, text };
YamlScalarKind plain_scalar_kind(std::string_view text);

// The value of an untagged, unquoted scalar. YamlError for an integer beyond 64 bits, a
// number out of range or a date that does not exist.
Value resolve_plain_scalar(std::string_view text);

// The value of a scalar with an explicit tag (full form, "tag:yaml.org,2002:int"); "!" is
// the tag of a quoted scalar and reads as text. YamlError for a tag of another kind of
// object or a text that the tag's kind cannot read.
Value resolve_tagged_scalar(std::string_view tag, std::string_view text);

// The text of a null, boolean, number, date or date-time that resolve_plain_scalar reads
// back as an equal value of the same kind. Floats always keep a "." ("2.0", "1.0e+16").
// YamlError for a time of day, which YAML has no kind for.
std::string plain_scalar_text(const Value& scalar);

// Whether a text can be written as a plain scalar and read back as the same text: it must
// read as text, hold only printable ASCII, and start and end with characters that need no
// quotes.
bool can_write_text_plain(std::string_view text);

}  // namespace settings_files
