/*
 * Registers system-wide hot keys for one window and turns their events into handle_key calls. The
 * public register and unregister calls go through call_after to register_now and unregister_now on
 * the event loop, which keep the system's hot key, the window's event binding and the key_ids_
 * entry in step. A press comes back through on_hotkey_event to process_key, which searches
 * key_ids_ for the event's id.
 */
#include "hotkeys/wx_handler.h"

#include <wx/app.h>

#include <functional>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/logging.h"
#include "common/repr.h"
#include "common/run_guarded.h"
#include "hotkeys/hotkey_ids.h"
#include "hotkeys/key_constants.h"

namespace hotkeys {
namespace {

common::Logger& logger() {
    return common::get_logger("hotkeys");
}

// Queues `body` onto the application's event loop, where it runs guarded: an exception must
// not cross a wx frame. It runs only while `owner` exists; a handler destroyed in the
// meantime leaves nothing to run it on.
void call_after(std::weak_ptr<const int> owner, std::string context, std::function<void()> body) {
    wxAppConsole* const app = wxAppConsole::GetInstance();
    // Checked before anything is queued, so the caller of register_key or unregister_key gets this
    // error itself, not the guarded loop.
    if (app == nullptr) {
        throw common::Error("No application object exists to queue the call on");
    }
    app->CallAfter([owner = std::move(owner), context = std::move(context), body = std::move(body)] {
        if (!owner.expired()) {
            common::run_guarded(context, body);
        }
    });
}

}  // namespace

WXHotkeyHandler::WXHotkeyHandler(wxWindow* parent, double repeat_rate)
    : WXHotkeyHandler(parent, platform_hotkeys(), repeat_rate) {}

WXHotkeyHandler::WXHotkeyHandler(wxWindow* parent, std::shared_ptr<SystemHotkeys> system, double repeat_rate)
    : BaseWXHotkeyHandler(repeat_rate), parent_(parent), system_(std::move(system)) {
    replacement_keys = keys();
    replacement_mods = modifiers();
}

WXHotkeyHandler::~WXHotkeyHandler() {
    // The bindings hold this handler's address, so they are removed while the window still exists.
    // A null weak reference means the window is gone and its bindings with it.
    if (wxWindow* const window = parent_.get()) {
        for (const auto& [key, id] : key_ids_) {
            window->Unbind(hotkey_event_type(), &WXHotkeyHandler::on_hotkey_event, this, id);
        }
    }
}

void WXHotkeyHandler::register_key(const std::string& key, const Action& function) {
    // The key and the action are captured by value, because the caller's references may be dead
    // when the queued call runs.
    call_after(lifetime_, "hot-key registration " + common::repr(key),
               [this, key, function] { register_now(key, function); });
}

void WXHotkeyHandler::unregister_key(const std::string& key, const Action& function) {
    call_after(lifetime_, "hot-key unregistration " + common::repr(key),
               [this, key, function] { unregister_now(key, function); });
}

KeyCombination WXHotkeyHandler::parse_key(long long number, std::string_view separator) const {
    return parse_key(std::to_string(number), separator);
}

void WXHotkeyHandler::process_key(wxKeyEvent& evt, int id) {
    // Done before any action runs, so the event goes on even when handle_key throws.
    evt.Skip();
    // The matching keys are copied out first, so a change to key_ids_ during handle_key cannot
    // disturb the search.
    std::vector<std::string> pressed;
    for (const auto& [key, key_id] : key_ids_) {
        if (key_id == id) {
            pressed.push_back(key);
        }
    }
    for (const std::string& key : pressed) {
        handle_key(key);
    }
}

bool WXHotkeyHandler::register_now(const std::string& key, const Action& function) {
    // The base class goes first: if it throws, no id is taken and neither the system nor the
    // window is touched.
    HotkeyHandler::register_key(key, function);
    const int id = new_hotkey_id();
    const KeyCombination combination = parse_key(key);
    wxWindow& window = live_parent();
    const bool accepted = system_->register_hotkey(window, id, combination.modifiers, combination.key_code);
    if (!accepted) {
        logger().warning("Failed to register hotkey: %s for function %s", key.c_str(), function.printable().c_str());
    }
    // A refused key is bound and recorded too, so unregister_now and the destructor treat it like
    // an accepted one.
    window.Bind(hotkey_event_type(), &WXHotkeyHandler::on_hotkey_event, this, id);
    key_ids_[key] = id;
    logger().debug("Registered hotkey: %s for function %s", key.c_str(), function.printable().c_str());
    return accepted;
}

void WXHotkeyHandler::unregister_now(const std::string& key, const Action& function) {
    HotkeyHandler::unregister_key(key, function);
    const auto recorded = key_ids_.find(key);
    // A registration that failed after the base class recorded the key left no id, so there is no
    // hot key or binding to undo.
    if (recorded == key_ids_.end()) {
        return;
    }
    const int id = recorded->second;
    wxWindow& window = live_parent();
    system_->unregister_hotkey(window, id);
    // Unbind finds the binding only when the event type, method, handler and id match those given
    // to Bind in register_now.
    window.Unbind(hotkey_event_type(), &WXHotkeyHandler::on_hotkey_event, this, id);
    key_ids_.erase(recorded);
    logger().debug("Unregistered hotkey: %s for function %s", key.c_str(), function.printable().c_str());
}

void WXHotkeyHandler::on_hotkey_event(wxKeyEvent& evt) {
    // Bound for exactly one id, so the event's id is that registration's id.
    common::run_guarded("hot-key press", [&] { process_key(evt, evt.GetId()); });
}

wxWindow& WXHotkeyHandler::live_parent() const {
    wxWindow* const window = parent_.get();
    if (window == nullptr) {
        throw common::Error("The window of these hot keys no longer exists");
    }
    return *window;
}

}  // namespace hotkeys
