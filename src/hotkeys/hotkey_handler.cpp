/*
 * Keeps an ordered list of key strings with actions and runs the matching action when a press is
 * reported. Changes to the list go through the virtual register_key and unregister_key, the bulk
 * methods included, so an override sees them. The standardize methods do not touch the list: a
 * caller who wants one spelling per combination must apply them before registering and before
 * handle_key.
 */
#include "hotkeys/hotkey_handler.h"

#include <algorithm>
#include <chrono>

#include "common/error.h"
#include "common/format.h"
#include "common/repr.h"
#include "hotkeys/case_mapping.h"
#include "hotkeys/split_text.h"

namespace hotkeys {
namespace {

double seconds_since_epoch() {
    using std::chrono::duration;
    using std::chrono::system_clock;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// The tables start empty but not null, so a lookup through them works before a derived class fills
// them.
HotkeyHandler::HotkeyHandler(double repeat_rate)
    : repeat_rate(repeat_rate),
      replacement_mods(std::make_shared<NameTable>()),
      replacement_keys(std::make_shared<NameTable>()),
      wall_clock_(seconds_since_epoch) {}

KeyActions::iterator HotkeyHandler::find_active(const std::string& key) {
    return std::find_if(active_keys_.begin(), active_keys_.end(),
                        [&](const auto& entry) { return entry.first == key; });
}

void HotkeyHandler::register_key(const std::string& key, const Action& function) {
    if (find_active(key) != active_keys_.end()) {
        throw HotkeyHandlerError(common::format_printf("Key %s is already registered to a function", key.c_str()));
    }
    if (!function.callable()) {
        throw common::TypeError("Must provide a callable to be invoked upon keypress");
    }
    active_keys_.emplace_back(key, function);
}

void HotkeyHandler::unregister_key(const std::string& key, const Action& function) {
    const auto registered = find_active(key);
    if (registered == active_keys_.end()) {
        throw HotkeyHandlerError(common::format_printf("Key %s not currently registered", key.c_str()));
    }
    // Equality is Action's: for a lambda, pass a copy of the registered Action, since wrapping the
    // lambda anew gives an unequal one.
    if (!(registered->second == function)) {
        throw HotkeyHandlerError(common::format_printf("key %s is not registered to that function", key.c_str()));
    }
    active_keys_.erase(registered);
}

void HotkeyHandler::unregister_all_keys() {
    // Keys are copied first because unregister_key erases from active_keys_, which would
    // invalidate a running iteration.
    std::vector<std::string> snapshot;
    for (const auto& entry : active_keys_) {
        snapshot.push_back(entry.first);
    }
    for (const std::string& key : snapshot) {
        const auto registered = find_active(key);
        if (registered == active_keys_.end()) {
            throw common::KeyError(common::repr(key));
        }
        // A copy, since unregister_key takes a reference and erases the entry it would otherwise
        // point into.
        const Action function = registered->second;
        unregister_key(key, function);
    }
}

std::any HotkeyHandler::handle_key(const std::string& key) {
    // With repeat_rate 0.5 and a press accepted at 10.0, one at 10.4 is dropped and one at 10.5
    // runs. A dropped press leaves the recorded time alone, so a held key fires again once the
    // interval has passed.
    if (repeat_rate != 0 && last_key_ == key && wall_clock_() - last_keypress_time_ < repeat_rate) {
        return {};
    }
    const auto registered = find_active(key);
    if (registered == active_keys_.end()) {
        return {};
    }
    // A copy: the action may unregister its own key.
    const Action function = registered->second;
    // Recorded before the call, so a press whose action throws still starts the repeat interval.
    last_key_ = key;
    last_keypress_time_ = wall_clock_();
    return function();
}

void HotkeyHandler::register_keys(const KeyActions& keys) {
    // Not all or nothing: when one key throws, those before it stay registered.
    for (const auto& [key, function] : keys) {
        register_key(key, function);
    }
}

void HotkeyHandler::unregister_keys(const KeyActions& keys) {
    for (const auto& [key, function] : keys) {
        unregister_key(key, function);
    }
}

std::vector<std::string> HotkeyHandler::standardize_key(std::string_view key) const {
    std::vector<std::string> tokens;
    for (const std::string_view token : split_text(key, "+")) {
        tokens.push_back(full_lower_case(token));
    }
    std::vector<std::string> standard;
    for (const std::string_view modifier : {"control", "win", "alt", "shift"}) {
        if (contains(tokens, modifier)) {
            standard.emplace_back(modifier);
        }
    }
    // "Shift+Control" gives "control", "shift": the last name is already listed and must not
    // appear twice.
    if (!contains(standard, tokens.back())) {
        standard.push_back(tokens.back());
    }
    return standard;
}

Keymap HotkeyHandler::standardize_keymap(const Keymap& keymap) const {
    Keymap standard;
    standard.reserve(keymap.size());
    for (const auto& [name, key] : keymap) {
        const std::vector<std::string> names = standardize_key(key);
        std::string joined;
        for (std::size_t index = 0; index < names.size(); ++index) {
            joined += (index == 0 ? "" : "+") + names[index];
        }
        standard.emplace_back(name, std::move(joined));
    }
    return standard;
}

// The clock must not be empty: handle_key calls it for each accepted press, even with repeat_rate
// 0.
void HotkeyHandler::set_wall_clock(WallClock clock) {
    wall_clock_ = std::move(clock);
}

}  // namespace hotkeys
