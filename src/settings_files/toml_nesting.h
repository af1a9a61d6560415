#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace settings_files {

struct TomlTextPlace {
    std::size_t line;    // from 1
    std::size_t column;  // from 1, in characters
};

// Where a TOML text first nests deeper than `limit` levels, as far as its table headers,
// dotted keys, arrays and inline tables show without parsing it; nothing when it stays
// within. The count is an upper bound: a key with n parts counts n levels, and each inline
// table counts its longest key. Strings and comments are skipped, so dots and brackets in
// them count nothing.
std::optional<TomlTextPlace> find_nesting_beyond(std::string_view text, int limit);

}  // namespace settings_files
