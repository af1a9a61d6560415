#pragma once

#include <map>
#include <memory>
#include <string>

#include "hotkeys/key_constants.h"

namespace hotkeys {

// The toolkit's own key codes (its WXK_ constants) and modifier flags (its MOD_ constants),
// each under its name without the prefix, in lower case. Made once and shared.
const std::shared_ptr<const NameTable>& wx_key_codes();
const std::shared_ptr<const NameTable>& wx_modifier_flags();

// The other way round: each key code with its WXK_ name, without the prefix, in lower case.
// Where several names share a code the one that sorts last wins, so 8 is "control_h", not
// "back", and the Ctrl key is "raw_control".
using KeyCodeNames = std::map<int, std::string>;
const std::shared_ptr<const KeyCodeNames>& wx_key_code_names();

}  // namespace hotkeys
