#pragma once

#include <memory>

#include <wx/event.h>
#include <wx/generic/stattextg.h>
#include <wx/window.h>

#include "hotkeys/hotkey_handler.h"
#include "hotkeys/wx_key_constants.h"

namespace hotkeys {

// A static-text control, label-less, that takes the keyboard focus when it is made and turns
// every key-down it receives into a key string for handle_key: "control+", "alt+", "shift+",
// "win+" (the held modifiers, always in this order) and then the key's name. Registrations
// act at once; nothing is registered with the system, so only keys pressed while the control
// has the focus count. Key-downs end here: they are never skipped on.
// "win+" stands for wx's meta flag, which wx 3.2 sets in no key event, neither on wxGTK for the
// Super key nor on wxMSW for the Windows key: a held Windows key shows only as its own key-down.
//
// It is wx's generic static text, which has a window of its own: the native one cannot hold
// the focus on wxGTK, so it would never see a key.
class WXControlHotkeyHandler : public wxGenericStaticText, public HotkeyHandler {
public:
    // `parent` is handed to wx as it is. Throws common::Error when wx cannot make the control.
    explicit WXControlHotkeyHandler(wxWindow* parent = nullptr, double repeat_rate = 0.0);

    // The key's name is its WXK_ name (wx_replacements) or, for a code of 28 to 255 without
    // one, the character of that code in lower case, or else "(CODE)unknown". A failure of
    // the action reaches the caller.
    void process_key(wxKeyEvent& evt);

    bool AcceptsFocus() const override { return true; }

    const KeyCodeNames& wx_replacements() const noexcept { return *wx_replacements_; }

private:
    void on_key_down(wxKeyEvent& evt);

    std::shared_ptr<const KeyCodeNames> wx_replacements_;
};

}  // namespace hotkeys
