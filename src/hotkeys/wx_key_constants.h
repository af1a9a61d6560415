#pragma once

#include <memory>

#include "hotkeys/key_constants.h"

namespace hotkeys {

// The toolkit's own key codes (its WXK_ constants) and modifier flags (its MOD_ constants),
// each under its name without the prefix, in lower case. Made once and shared.
const std::shared_ptr<const NameTable>& wx_key_codes();
const std::shared_ptr<const NameTable>& wx_modifier_flags();

}  // namespace hotkeys
