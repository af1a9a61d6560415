#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "hotkeys/base_wx_handler.h"
#include "hotkeys/system_hotkeys.h"
// The window classes come together: WXHotkeyHandler here and the key-capturing control.
#include "hotkeys/wx_control_handler.h"

namespace hotkeys {

// System-wide hot keys owned by one window, translated with the Windows tables of
// key_constants. register_key and unregister_key only queue their work onto the
// application's event loop (CallAfter); it runs there later, one call at a time in the
// order queued, and their callers never learn the outcome. A failure there is reported on
// stderr ("Error in ...") and the loop goes on.
//
// A queued registration records the key string with its action (a key already recorded, or
// an action that cannot be called, ends it there), takes a new hot-key id, translates the
// key string (a failure ends it there: the key stays recorded without a hot key, and nothing
// is logged), asks the system for the hot key, logs the warning "Failed to register hotkey:
// %s for function %r" on the "hotkeys" logger when the system refuses, binds the window's
// hot-key event for the id (refused or not), records the id in key_ids, and logs the debug
// line "Registered hotkey: %s for function %r".
class WXHotkeyHandler : public BaseWXHotkeyHandler {
public:
    explicit WXHotkeyHandler(wxWindow* parent, double repeat_rate = 0.0);
    // With another system layer, such as a recording one in tests.
    WXHotkeyHandler(wxWindow* parent, std::shared_ptr<SystemHotkeys> system, double repeat_rate = 0.0);
    // Removes this handler's bindings from the window; the system keeps the hot keys (until
    // the window goes). Calls still queued for this handler then do nothing.
    ~WXHotkeyHandler() override;

    // Queued; both throw common::Error at once when no application object exists yet.
    void register_key(const std::string& key, const Action& function) override;
    // The queued unregistration releases the hot key, removes the binding and the key_ids
    // entry, and logs "Unregistered hotkey: %s for function %r" at debug level.
    void unregister_key(const std::string& key, const Action& function) override;

    using BaseWXHotkeyHandler::parse_key;
    // Translates the number's text form: 5 stands for the key string "5".
    KeyCombination parse_key(long long number, std::string_view separator = "+") const;

    // One press of the hot key `id`: skips the event first (so it goes on to other handlers),
    // then reports a press of the key string recorded under `id` to handle_key.
    void process_key(wxKeyEvent& evt, int id);

    // Null once the window is destroyed.
    wxWindow* parent() const { return parent_.get(); }
    // The hot-key id of every key string whose registration reached the binding.
    const std::map<std::string, int>& key_ids() const noexcept { return key_ids_; }

private:
    bool register_now(const std::string& key, const Action& function);
    void unregister_now(const std::string& key, const Action& function);
    void on_hotkey_event(wxKeyEvent& evt);
    wxWindow& live_parent() const;

    wxWeakRef<wxWindow> parent_;
    std::shared_ptr<SystemHotkeys> system_;
    std::map<std::string, int> key_ids_;
    // Queued calls hold it weakly, so that they find out whether this handler still exists.
    std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

}  // namespace hotkeys
