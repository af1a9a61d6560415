#pragma once

#include <cstddef>
#include <string>

#include "common/error.h"
#include "settings_files/settings_format.h"

namespace settings_files {

// A TOML document that does not parse, that holds an integer beyond 64 bits, or whose tables
// and values nest deeper than max_toml_depth. The message is the reason followed by its
// place: "<reason>: line 2 column 5".
class TOMLDecodeError : public common::ValueError {
public:
    TOMLDecodeError(const std::string& reason, std::size_t line, std::size_t column);

    const std::string& reason() const noexcept { return reason_; }
    // Both from 1.
    std::size_t line() const noexcept { return line_; }
    std::size_t column() const noexcept { return column_; }

private:
    std::string reason_;
    std::size_t line_;
    std::size_t column_;
};

// Tables, arrays and inline tables nest at most this deep, on reading and on writing, so a
// saved file always loads. toml++ recurses once per level of a dotted key, so a long one
// would exhaust the stack; and it reads at most 256 nested values, arrays and inline tables
// counted with the innermost value.
inline constexpr int max_toml_depth = 128;

// The TOML reader and writer of the TOML store.
//
// Reading takes one whole document (TOML 1.0, which reads every TOML 0.5 document) into a
// Map per table, keys in the order they first appear in the text; an array of tables is a
// List of Maps. Integers, floats (inf and nan included), booleans and strings keep their
// kind; an offset date-time is an aware DateTime, a local date-time a naive one, a local
// date a Date and a local time a TimeOfDay, each to the microsecond (finer digits are cut
// off).
// Failures: TOMLDecodeError. Option:
//   "_dict": MappingType (mapping_type.h), the plain mapping by default; a type that is no
//   mapping fails every load with common::TypeError
//   "Data was replaced with non dict type, got: <name>".
//
// Writing keeps the order of each Map, with a table's plain values before its tables and
// arrays of tables, as TOML requires: a table is written as a [section] and a non-empty List
// made only of Maps as [[sections]]; other arrays, and everything inside them, inline. Floats
// are written in their shortest round-trip form (inf, -inf and nan as TOML spells them),
// date-times in RFC 3339 ("Z" for offset 0), times of day as local times ("07:32:00.999999"),
// tuples as arrays. The text is ASCII: strings and quoted keys write every other character
// as an escape. Null values and keys that are not texts fail with common::TypeError, a text
// that is not valid UTF-8 or nesting deeper than max_toml_depth with common::ValueError; the
// failure names the key. No options.
//
// An option of another name, or of another type, fails with common::TypeError.
// Built without the toml++ library, asking for the format fails with common::ImportError.
const SettingsFormat& toml_format();

}  // namespace settings_files
