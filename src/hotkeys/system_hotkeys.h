#pragma once

#include <memory>

#include <wx/event.h>

class wxWindow;

namespace hotkeys {

// The system's side of a hot key: a key combination registered for a window. Each press
// reaches that window as an event of hotkey_event_type() whose id is the hot key's id.
// Modifier flags and key codes are the Windows ones (alt 1, control 2, shift 4, win 8;
// virtual-key codes) on every platform.
class SystemHotkeys {
public:
    virtual ~SystemHotkeys() = default;
    // False when the system refuses: another program holds the combination, or the system
    // cannot express it.
    virtual bool register_hotkey(wxWindow& window, int id, int modifiers, int key_code) = 0;
    // Releasing a hot key that was refused or never registered does nothing.
    virtual void unregister_hotkey(wxWindow& window, int id) = 0;
};

// The platform's hot keys: Win32 RegisterHotKey, or X11 key grabs on the root window.
std::shared_ptr<SystemHotkeys> platform_hotkeys();

// The toolkit's hot-key event on Windows; on Linux, where wxGTK has none, an event type of our own.
const wxEventTypeTag<wxKeyEvent>& hotkey_event_type();

}  // namespace hotkeys
