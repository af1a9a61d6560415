#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hotkeys/action.h"
#include "hotkeys/errors.h"
#include "hotkeys/key_constants.h"

namespace hotkeys {

// Key strings with their actions, in order (registration order, or the caller's order).
using KeyActions = std::vector<std::pair<std::string, Action>>;
// Any names (such as action names) with one key string each, in the caller's order.
using Keymap = std::vector<std::pair<std::string, std::string>>;

// The registry of hot keys: key strings ("shift+win+c") mapped to actions. Told that a key
// string was pressed, it calls that key's action, optionally ignoring fast repeats. Key
// strings are stored and compared exactly as given: no translation, no canonical form.
// Knows nothing of windows or of the system; the window handlers derive from it.
class HotkeyHandler {
public:
    // Seconds since the epoch, with fractions.
    using WallClock = std::function<double()>;

    explicit HotkeyHandler(double repeat_rate = 0.0);
    virtual ~HotkeyHandler() = default;
    HotkeyHandler(const HotkeyHandler&) = delete;
    HotkeyHandler& operator=(const HotkeyHandler&) = delete;

    // Throws HotkeyHandlerError "Key %s is already registered to a function" (tested first),
    // or common::TypeError "Must provide a callable to be invoked upon keypress".
    virtual void register_key(const std::string& key, const Action& function);
    // Throws HotkeyHandlerError "Key %s not currently registered", or
    // "key %s is not registered to that function" when `function` is not the registered action.
    virtual void unregister_key(const std::string& key, const Action& function);
    // Unregisters every key through unregister_key, in registration order; the first failure stops it.
    void unregister_all_keys();
    // Reports a press. Returns the action's result, or nothing when no action was called: the
    // key is not registered, or it is a repeat of the last accepted press within repeat_rate seconds.
    // A failure of the action reaches the caller.
    std::any handle_key(const std::string& key);
    // Given a mapping of keystrokes to functions, registers all keystrokes.
    void register_keys(const KeyActions& keys);
    // Given a mapping of keys to their functions, unregisters all provided keys.
    void unregister_keys(const KeyActions& keys);

    // Takes a keystroke and places it in a standard case and order in a list.
    // Lower case; "control", "win", "alt", "shift" (those present, in this order), then the last name.
    virtual std::vector<std::string> standardize_key(std::string_view key) const;
    // Given a keymap, returns the keymap standardized.
    Keymap standardize_keymap(const Keymap& keymap) const;

    const KeyActions& active_keys() const noexcept { return active_keys_; }
    // The key string of the last press that reached an action, and the wall-clock time taken
    // just before that action ran (0 before any).
    const std::optional<std::string>& last_key() const noexcept { return last_key_; }
    double last_keypress_time() const noexcept { return last_keypress_time_; }
    // For tests: replaces the wall clock that repeat suppression reads.
    void set_wall_clock(WallClock clock);

    // Seconds within which a repeated press of the same key is ignored; 0 turns that off.
    // Read at every press.
    double repeat_rate;
    // The translation tables (modifier names and key names); this class only provides them.
    std::shared_ptr<const NameTable> replacement_mods;
    std::shared_ptr<const NameTable> replacement_keys;

private:
    KeyActions::iterator find_active(const std::string& key);

    KeyActions active_keys_;
    std::optional<std::string> last_key_;
    double last_keypress_time_ = 0;
    WallClock wall_clock_;
};

}  // namespace hotkeys
