#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "settings_files/value.h"

namespace settings_files {

// The tagged text form of a value: protocol 0 of Python's object serialiser, as bytes.
// The writer never recalls a memo entry; it writes a repeated item again.

// common::TypeError for a date or date-time (inside a list, tuple or map, where the file's
// date form cannot stand) and for a time of day (which has no file form at all): no tagged
// form reads back as one, and a save must not turn it into junk text. common::ValueError for
// containers nested deeper than the reader accepts (max_tagged_depth, counted afresh inside
// each map key, as the reader counts).
std::string tagged_bytes(const Value& value);

// Why bytes do not decode.
class TaggedFormError : public common::ValueError {
public:
    using ValueError::ValueError;
};

// Decodes from the first byte to the stop code; anything after it is ignored. Only plain
// values are built: null, bool, int, float, text, and lists, tuples and maps of them (memo
// recall included). Total: any malformed input is a TaggedFormError, never a crash.
// Containers nest at most max_tagged_depth deep; an integer must fit 64 bits. Time and
// memory grow in proportion to the input: the tree that memo recall and DUP can stand for
// is made within a budget proportional to the input, and refused past it.
Value decode_tagged_bytes(std::string_view bytes);
std::optional<Value> try_decode_tagged_bytes(std::string_view bytes);

inline constexpr int max_tagged_depth = 200;

}  // namespace settings_files
