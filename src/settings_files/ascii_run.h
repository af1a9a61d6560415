#pragma once

#include <cstddef>
#include <string_view>

namespace settings_files {

// Where the ASCII bytes (below 0x80) that start at from end: the place of the first byte past
// them, or the text's size. from is at most the text's size.
std::size_t ascii_run_end(std::string_view text, std::size_t from = 0) noexcept;

}  // namespace settings_files
