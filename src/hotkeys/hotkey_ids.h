#pragma once

namespace hotkeys {

// Identifiers for system hot keys: 1 to 0xBFFF (the range Win32 leaves to programs; wx's own
// new ids are negative), each given once per run. Throws common::OSError when none is left.
int new_hotkey_id();

}  // namespace hotkeys
