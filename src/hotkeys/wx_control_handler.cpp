/*
 * Turns key-downs that reach a focused wx control into key strings and passes them to handle_key.
 * The constructor creates the control, binds on_key_down and takes the focus. From then on a
 * key-down goes through on_key_down, which guards the call, to process_key, which puts the held
 * modifiers in front of key_name's result.
 */
#include "hotkeys/wx_control_handler.h"

#include <string>

#include "common/error.h"
#include "common/format.h"
#include "common/run_guarded.h"
#include "common/utf.h"
#include "hotkeys/case_mapping.h"

namespace hotkeys {
namespace {

// Codes in this range without a WXK_ name stand for the character of that code point.
constexpr int first_character_code = 28;
constexpr int last_character_code = 255;

// The WXK_ name is looked up first, so 32 gives "space" rather than a blank. 65 has no such name,
// becomes "A" and ends as "a".
std::string key_name(const KeyCodeNames& names, int key_code) {
    if (const auto named = names.find(key_code); named != names.end()) {
        return named->second;
    }
    if (key_code >= first_character_code && key_code <= last_character_code) {
        return full_lower_case(common::utf16_to_utf8(std::u16string(1, static_cast<char16_t>(key_code))));
    }
    return common::format_printf("(%d)unknown", key_code);
}

}  // namespace

WXControlHotkeyHandler::WXControlHotkeyHandler(wxWindow* parent, double repeat_rate)
    : wxGenericStaticText(), HotkeyHandler(repeat_rate), wx_replacements_(wx_key_code_names()) {
    // The default base constructor makes no window. Create does, and SetFocus below needs that
    // window to exist.
    if (!Create(parent, wxID_ANY, wxString())) {
        throw common::Error("wx could not create the key-capturing control");
    }
    Bind(wxEVT_KEY_DOWN, &WXControlHotkeyHandler::on_key_down, this);
    SetFocus();
}

void WXControlHotkeyHandler::process_key(wxKeyEvent& evt) {
    const int key_code = evt.GetKeyCode();
    const std::string name = key_name(*wx_replacements_, key_code);
    const bool control = evt.ControlDown();
    const bool alt = evt.AltDown();
    const bool shift = evt.ShiftDown();
    const bool win = evt.MetaDown();

    std::string key;
    if (control) {
        key += "control+";
    }
    if (alt) {
        key += "alt+";
    }
    if (shift) {
        key += "shift+";
    }
    if (win) {
        key += "win+";
    }
    handle_key(key + name);
}

void WXControlHotkeyHandler::on_key_down(wxKeyEvent& evt) {
    // No Skip: the key-down ends here. An action's failure must not cross the wx frame.
    common::run_guarded("key press", [&] { process_key(evt); });
}

}  // namespace hotkeys
