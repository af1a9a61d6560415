#pragma once

#include <vector>

namespace hotkeys {

// The X keysyms that stand for the key a Windows virtual-key code names, best first: by the
// key's meaning, not its character (44 is Print Screen, 46 Delete, 96 keypad 0, 188 the
// comma). Empty for codes with no key on X (mouse buttons, IME states, unknown codes).
std::vector<unsigned long> keysyms_for_virtual_key(int virtual_key);

}  // namespace hotkeys
