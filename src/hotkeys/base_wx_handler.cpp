/*
 * Turns a key string into one modifier mask and one key code. parse_key cuts the string into
 * names, gets a number for each from keycode_from_key, and combines the numbers by position alone.
 * The tables are read through the base class's pointers at each lookup, so a derived class that
 * swaps them changes the result without overriding either method.
 */
#include "hotkeys/base_wx_handler.h"

#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/format.h"
#include "common/repr.h"
#include "common/utf8_decoder.h"
#include "hotkeys/case_mapping.h"
#include "hotkeys/split_text.h"
#include "hotkeys/wx_key_constants.h"

namespace hotkeys {
namespace {

// The key grammar lowers a key-table code of 277 or more by 277. Only the toolkit's own
// named keys (WXK_..., from 300 up) reach it; the Windows table stays below, so its codes
// pass unchanged. Stored key strings depend on the rule, so it stays as published.
constexpr int toolkit_key_offset = 277;

std::optional<int> lookup(const NameTable& table, std::string_view name) {
    const auto found = table.find(name);
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<char32_t> single_code_point(std::string_view token) {
    if (token.empty()) {
        return std::nullopt;
    }
    const common::DecodedCodePoint decoded = common::decode_utf8(token, 0);
    // A length short of the whole token means that more text follows: "ab" decodes to "a" with
    // length 1 of 2 and is refused.
    if (!decoded.valid || decoded.length != token.size()) {
        return std::nullopt;
    }
    return decoded.code_point;
}

}  // namespace

BaseWXHotkeyHandler::BaseWXHotkeyHandler(double repeat_rate) : HotkeyHandler(repeat_rate) {
    replacement_keys = wx_key_codes();
    replacement_mods = wx_modifier_flags();
}

KeyCombination BaseWXHotkeyHandler::parse_key(std::string_view keystroke, std::string_view separator) const {
    // Must come before the split: an empty separator matches at every position, so split_text
    // would loop without advancing.
    if (separator.empty()) {
        throw common::ValueError("empty separator");
    }
    const std::vector<std::string_view> tokens = split_text(keystroke, separator);
    std::vector<int> codes;
    codes.reserve(tokens.size());
    for (const std::string_view token : tokens) {
        codes.push_back(keycode_from_key(token));
    }
    int modifiers = 0;
    // split_text returns at least one piece, so back() below has an element. With the Windows
    // tables "shift+win+c" gives 4, 8 and 67, hence modifiers 12 and key code 67.
    for (std::size_t index = 0; index + 1 < codes.size(); ++index) {
        modifiers |= codes[index];
    }
    return KeyCombination{modifiers, codes.back()};
}

int BaseWXHotkeyHandler::keycode_from_key(std::string_view key) const {
    // Modifiers win over keys of the same name: with the Windows tables "shift" is 4 here, not the
    // 16 of the key table, even as the last name.
    if (const std::optional<int> modifier = lookup(*replacement_mods, key)) {
        return *modifier;
    }
    if (const std::optional<int> code = lookup(*replacement_keys, key)) {
        return *code >= toolkit_key_offset ? *code - toolkit_key_offset : *code;
    }
    if (const std::optional<char32_t> character = single_code_point(key)) {
        const std::u32string upper = full_upper_case(*character);
        if (upper.size() != 1) {
            throw common::TypeError(common::format_printf(
                "expected a character, but string of length %zu found", upper.size()));
        }
        return static_cast<int>(upper.front());
    }
    throw HotkeyHandlerError(common::format_printf("Could not translate key %s into a valid keycode.",
                                                   common::repr(key).c_str()));
}

}  // namespace hotkeys
