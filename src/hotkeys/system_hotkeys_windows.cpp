#include "hotkeys/system_hotkeys.h"

#include <wx/window.h>

#include <windows.h>

namespace hotkeys {
namespace {

// Calls Win32 itself rather than wxWindow::RegisterHotKey, which takes the code of F16 for
// wx's Delete and reports a refusal through a log call that may open a dialog. wx turns the
// WM_HOTKEY that reaches the window into its own wxEVT_HOTKEY event with the id.
class Win32Hotkeys final : public SystemHotkeys {
public:
    bool register_hotkey(wxWindow& window, int id, int modifiers, int key_code) override {
        return ::RegisterHotKey(static_cast<HWND>(window.GetHWND()), id, static_cast<UINT>(modifiers),
                                static_cast<UINT>(key_code)) != FALSE;
    }

    void unregister_hotkey(wxWindow& window, int id) override {
        ::UnregisterHotKey(static_cast<HWND>(window.GetHWND()), id);
    }
};

}  // namespace

std::shared_ptr<SystemHotkeys> platform_hotkeys() {
    static const std::shared_ptr<SystemHotkeys> hotkeys = std::make_shared<Win32Hotkeys>();
    return hotkeys;
}

const wxEventTypeTag<wxKeyEvent>& hotkey_event_type() {
    return wxEVT_HOTKEY;
}

}  // namespace hotkeys
