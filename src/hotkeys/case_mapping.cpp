/*
 * Maps single code points through sorted tables, one for upper and one for lower case, with a
 * shared search. full_lower_case decodes its text, maps each valid code point and encodes the
 * results again, so the output can differ in byte length from the input.
 */
#include "hotkeys/case_mapping.h"

#include <algorithm>
#include <iterator>

#include "common/utf8_decoder.h"
#include "hotkeys/case_mapping_table.h"

namespace hotkeys {
namespace {

template <std::size_t N>
std::u32string map_code_point(const case_table::CaseMapping (&table)[N], char32_t code_point) {
    // Binary search, so the table must stay sorted by code_point; a code point without an entry
    // maps to itself.
    const auto found = std::lower_bound(
        std::begin(table), std::end(table), code_point,
        [](const case_table::CaseMapping& entry, char32_t value) { return entry.code_point < value; });
    if (found == std::end(table) || found->code_point != code_point) {
        return std::u32string(1, code_point);
    }
    std::u32string mapped;
    for (const char32_t target : found->mapped) {
        if (target != 0) {
            mapped.push_back(target);
        }
    }
    return mapped;
}

}  // namespace

std::u32string full_upper_case(char32_t code_point) {
    return map_code_point(case_table::upper, code_point);
}

std::string full_lower_case(std::string_view utf8_text) {
    std::string lowered;
    lowered.reserve(utf8_text.size());
    std::size_t position = 0;
    while (position < utf8_text.size()) {
        const common::DecodedCodePoint decoded = common::decode_utf8(utf8_text, position);
        if (decoded.valid) {
            for (const char32_t mapped : map_code_point(case_table::lower, decoded.code_point)) {
                common::append_utf8(lowered, mapped);
            }
        } else {
            lowered.append(utf8_text.substr(position, decoded.length));
        }
        // The loop needs a length of at least 1 here, for invalid bytes too, or it would not
        // advance.
        position += decoded.length;
    }
    return lowered;
}

}  // namespace hotkeys
