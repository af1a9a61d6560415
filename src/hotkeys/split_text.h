#pragma once

#include <string_view>
#include <vector>

namespace hotkeys {

// Cuts `text` at every occurrence of `separator` (not empty). Nothing is trimmed and empty
// pieces are kept, so a text without the separator is one piece and "" is one empty piece.
std::vector<std::string_view> split_text(std::string_view text, std::string_view separator);

}  // namespace hotkeys
