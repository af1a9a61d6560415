#pragma once

#include <string_view>

#include "hotkeys/hotkey_handler.h"

namespace hotkeys {

struct KeyCombination {
    int modifiers;  // OR of the codes of every name but the last
    int key_code;   // the code of the last name

    bool operator==(const KeyCombination&) const = default;
};

// Translates key strings through the two tables replacement_mods and replacement_keys,
// which this constructor fills from the toolkit's own WXK_ and MOD_ constants (the window
// handler replaces them with the Windows tables of key_constants).
class BaseWXHotkeyHandler : public HotkeyHandler {
public:
    explicit BaseWXHotkeyHandler(double repeat_rate = 0.0);

    // Cuts the key string at every separator (nothing trimmed, empty pieces kept) and
    // translates every piece with keycode_from_key, left to right. Throws:
    //   HotkeyHandlerError "Could not translate key %r into a valid keycode." for the first
    //   piece without a code; common::ValueError for an empty separator; common::TypeError
    //   for one character whose upper-case form is several.
    virtual KeyCombination parse_key(std::string_view keystroke, std::string_view separator = "+") const;

    // A modifier name, else a key name (codes of 277 and more lowered by 277), else one
    // character: the code point of its upper-case form. Names match exactly, case included.
    virtual int keycode_from_key(std::string_view key) const;
};

}  // namespace hotkeys
