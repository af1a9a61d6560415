#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace settings_files {

struct TomlTextPlace {
    std::size_t line;    // from 1
    std::size_t column;  // from 1, in characters
};

// Where a TOML text first nests deeper than `limit` levels of tables and arrays, as far as
// its section headers, dotted keys, arrays and inline tables show without parsing it;
// nothing when it stays within. "[a.b]" stands 2 levels deep and "[[a.b]]" 3 (the array and
// its table); a key of n parts opens n - 1 tables, and an array or inline table adds 1 to
// the key it is the value of. Where keys of different lengths share a section or an inline
// table the longest counts for all, so the count never falls short. Strings and comments
// are skipped, so dots and brackets in them count nothing.
std::optional<TomlTextPlace> find_nesting_beyond(std::string_view text, int limit);

}  // namespace settings_files
