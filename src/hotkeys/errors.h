#pragma once

#include "common/error.h"

namespace hotkeys {

// The failure of the hot-key handlers and of key-string translation; it carries only its message.
class HotkeyHandlerError : public common::Error {
public:
    using Error::Error;
};

}  // namespace hotkeys
