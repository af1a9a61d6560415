#include "common/unicode_printable.h"

#include <algorithm>
#include <iterator>

#include "common/unicode_printable_table.h"

namespace common {

bool is_printable(char32_t code_point) noexcept {
    using unicode_table::CodePointRange;
    const auto& table = unicode_table::non_printable;
    // The first range whose end is at or past the code point is the only one that can hold it.
    const auto range = std::lower_bound(
        std::begin(table), std::end(table), code_point,
        [](const CodePointRange& candidate, char32_t value) { return candidate.last < value; });
    if (range == std::end(table)) {
        return code_point <= 0x10FFFF;
    }
    return code_point < range->first;
}

}  // namespace common
