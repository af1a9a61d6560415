/*
 * Builds the lookup tables between wx's constants and their lower-case names. Two constant arrays
 * pair each listed name with its value. sorted_by_name puts a copy in a fixed order,
 * lower_name_without_prefix shapes the names, and the results go into maps from name to value or
 * from key code to name. The sorting matters most for the second kind, where several names compete
 * for one code and the last one written stays. Each public function builds its table on its first
 * call and hands out the same one afterwards.
 */
#include "hotkeys/wx_key_constants.h"

#include <wx/defs.h>
#include <wx/event.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace hotkeys {
namespace {

// One name and value pair of the arrays below. The name is a view of a string literal, so copies
// of the struct are cheap and stay valid for the whole run.
struct PublishedConstant {
    std::string_view name;  // as the toolkit publishes it, prefix included
    int value;
};

// Every key-code constant the toolkit publishes (wxKeyCode and wxKeyCategoryFlags).
#define BRENVIK_WXK(suffix) {"WXK_" #suffix, WXK_##suffix}
// The macro makes both halves of an entry from one suffix, so a name cannot drift from its value:
// BACK becomes {"WXK_BACK", WXK_BACK}, which is 8. The order of entries here has no effect,
// because both users of the array sort it first. Values may repeat: CONTROL_M and RETURN are both
// 13, and the CATEGORY_ flags are small numbers that coincide with control codes.
constexpr PublishedConstant key_code_constants[] = {
    BRENVIK_WXK(NONE), BRENVIK_WXK(CONTROL_A), BRENVIK_WXK(CONTROL_B), BRENVIK_WXK(CONTROL_C),
    BRENVIK_WXK(CONTROL_D), BRENVIK_WXK(CONTROL_E), BRENVIK_WXK(CONTROL_F), BRENVIK_WXK(CONTROL_G),
    BRENVIK_WXK(CONTROL_H), BRENVIK_WXK(CONTROL_I), BRENVIK_WXK(CONTROL_J), BRENVIK_WXK(CONTROL_K),
    BRENVIK_WXK(CONTROL_L), BRENVIK_WXK(CONTROL_M), BRENVIK_WXK(CONTROL_N), BRENVIK_WXK(CONTROL_O),
    BRENVIK_WXK(CONTROL_P), BRENVIK_WXK(CONTROL_Q), BRENVIK_WXK(CONTROL_R), BRENVIK_WXK(CONTROL_S),
    BRENVIK_WXK(CONTROL_T), BRENVIK_WXK(CONTROL_U), BRENVIK_WXK(CONTROL_V), BRENVIK_WXK(CONTROL_W),
    BRENVIK_WXK(CONTROL_X), BRENVIK_WXK(CONTROL_Y), BRENVIK_WXK(CONTROL_Z),
    BRENVIK_WXK(BACK), BRENVIK_WXK(TAB), BRENVIK_WXK(RETURN), BRENVIK_WXK(ESCAPE), BRENVIK_WXK(SPACE),
    BRENVIK_WXK(DELETE), BRENVIK_WXK(START), BRENVIK_WXK(LBUTTON), BRENVIK_WXK(RBUTTON),
    BRENVIK_WXK(CANCEL), BRENVIK_WXK(MBUTTON), BRENVIK_WXK(CLEAR), BRENVIK_WXK(SHIFT), BRENVIK_WXK(ALT),
    BRENVIK_WXK(CONTROL), BRENVIK_WXK(MENU), BRENVIK_WXK(PAUSE), BRENVIK_WXK(CAPITAL), BRENVIK_WXK(END),
    BRENVIK_WXK(HOME), BRENVIK_WXK(LEFT), BRENVIK_WXK(UP), BRENVIK_WXK(RIGHT), BRENVIK_WXK(DOWN),
    BRENVIK_WXK(SELECT), BRENVIK_WXK(PRINT), BRENVIK_WXK(EXECUTE), BRENVIK_WXK(SNAPSHOT),
    BRENVIK_WXK(INSERT), BRENVIK_WXK(HELP),
    BRENVIK_WXK(NUMPAD0), BRENVIK_WXK(NUMPAD1), BRENVIK_WXK(NUMPAD2), BRENVIK_WXK(NUMPAD3),
    BRENVIK_WXK(NUMPAD4), BRENVIK_WXK(NUMPAD5), BRENVIK_WXK(NUMPAD6), BRENVIK_WXK(NUMPAD7),
    BRENVIK_WXK(NUMPAD8), BRENVIK_WXK(NUMPAD9), BRENVIK_WXK(MULTIPLY), BRENVIK_WXK(ADD),
    BRENVIK_WXK(SEPARATOR), BRENVIK_WXK(SUBTRACT), BRENVIK_WXK(DECIMAL), BRENVIK_WXK(DIVIDE),
    BRENVIK_WXK(F1), BRENVIK_WXK(F2), BRENVIK_WXK(F3), BRENVIK_WXK(F4), BRENVIK_WXK(F5), BRENVIK_WXK(F6),
    BRENVIK_WXK(F7), BRENVIK_WXK(F8), BRENVIK_WXK(F9), BRENVIK_WXK(F10), BRENVIK_WXK(F11),
    BRENVIK_WXK(F12), BRENVIK_WXK(F13), BRENVIK_WXK(F14), BRENVIK_WXK(F15), BRENVIK_WXK(F16),
    BRENVIK_WXK(F17), BRENVIK_WXK(F18), BRENVIK_WXK(F19), BRENVIK_WXK(F20), BRENVIK_WXK(F21),
    BRENVIK_WXK(F22), BRENVIK_WXK(F23), BRENVIK_WXK(F24),
    BRENVIK_WXK(NUMLOCK), BRENVIK_WXK(SCROLL), BRENVIK_WXK(PAGEUP), BRENVIK_WXK(PAGEDOWN),
    BRENVIK_WXK(NUMPAD_SPACE), BRENVIK_WXK(NUMPAD_TAB), BRENVIK_WXK(NUMPAD_ENTER),
    BRENVIK_WXK(NUMPAD_F1), BRENVIK_WXK(NUMPAD_F2), BRENVIK_WXK(NUMPAD_F3), BRENVIK_WXK(NUMPAD_F4),
    BRENVIK_WXK(NUMPAD_HOME), BRENVIK_WXK(NUMPAD_LEFT), BRENVIK_WXK(NUMPAD_UP),
    BRENVIK_WXK(NUMPAD_RIGHT), BRENVIK_WXK(NUMPAD_DOWN), BRENVIK_WXK(NUMPAD_PAGEUP),
    BRENVIK_WXK(NUMPAD_PAGEDOWN), BRENVIK_WXK(NUMPAD_END), BRENVIK_WXK(NUMPAD_BEGIN),
    BRENVIK_WXK(NUMPAD_INSERT), BRENVIK_WXK(NUMPAD_DELETE), BRENVIK_WXK(NUMPAD_EQUAL),
    BRENVIK_WXK(NUMPAD_MULTIPLY), BRENVIK_WXK(NUMPAD_ADD), BRENVIK_WXK(NUMPAD_SEPARATOR),
    BRENVIK_WXK(NUMPAD_SUBTRACT), BRENVIK_WXK(NUMPAD_DECIMAL), BRENVIK_WXK(NUMPAD_DIVIDE),
    BRENVIK_WXK(WINDOWS_LEFT), BRENVIK_WXK(WINDOWS_RIGHT), BRENVIK_WXK(WINDOWS_MENU),
    BRENVIK_WXK(RAW_CONTROL), BRENVIK_WXK(COMMAND),
    BRENVIK_WXK(SPECIAL1), BRENVIK_WXK(SPECIAL2), BRENVIK_WXK(SPECIAL3), BRENVIK_WXK(SPECIAL4),
    BRENVIK_WXK(SPECIAL5), BRENVIK_WXK(SPECIAL6), BRENVIK_WXK(SPECIAL7), BRENVIK_WXK(SPECIAL8),
    BRENVIK_WXK(SPECIAL9), BRENVIK_WXK(SPECIAL10), BRENVIK_WXK(SPECIAL11), BRENVIK_WXK(SPECIAL12),
    BRENVIK_WXK(SPECIAL13), BRENVIK_WXK(SPECIAL14), BRENVIK_WXK(SPECIAL15), BRENVIK_WXK(SPECIAL16),
    BRENVIK_WXK(SPECIAL17), BRENVIK_WXK(SPECIAL18), BRENVIK_WXK(SPECIAL19), BRENVIK_WXK(SPECIAL20),
    BRENVIK_WXK(BROWSER_BACK), BRENVIK_WXK(BROWSER_FORWARD), BRENVIK_WXK(BROWSER_REFRESH),
    BRENVIK_WXK(BROWSER_STOP), BRENVIK_WXK(BROWSER_SEARCH), BRENVIK_WXK(BROWSER_FAVORITES),
    BRENVIK_WXK(BROWSER_HOME), BRENVIK_WXK(VOLUME_MUTE), BRENVIK_WXK(VOLUME_DOWN),
    BRENVIK_WXK(VOLUME_UP), BRENVIK_WXK(MEDIA_NEXT_TRACK), BRENVIK_WXK(MEDIA_PREV_TRACK),
    BRENVIK_WXK(MEDIA_STOP), BRENVIK_WXK(MEDIA_PLAY_PAUSE), BRENVIK_WXK(LAUNCH_MAIL),
    BRENVIK_WXK(LAUNCH_0), BRENVIK_WXK(LAUNCH_1), BRENVIK_WXK(LAUNCH_2), BRENVIK_WXK(LAUNCH_3),
    BRENVIK_WXK(LAUNCH_4), BRENVIK_WXK(LAUNCH_5), BRENVIK_WXK(LAUNCH_6), BRENVIK_WXK(LAUNCH_7),
    BRENVIK_WXK(LAUNCH_8), BRENVIK_WXK(LAUNCH_9), BRENVIK_WXK(LAUNCH_A), BRENVIK_WXK(LAUNCH_B),
    BRENVIK_WXK(LAUNCH_C), BRENVIK_WXK(LAUNCH_D), BRENVIK_WXK(LAUNCH_E), BRENVIK_WXK(LAUNCH_F),
    BRENVIK_WXK(LAUNCH_APP1), BRENVIK_WXK(LAUNCH_APP2),
    BRENVIK_WXK(CATEGORY_ARROW), BRENVIK_WXK(CATEGORY_PAGING), BRENVIK_WXK(CATEGORY_JUMP),
    BRENVIK_WXK(CATEGORY_TAB), BRENVIK_WXK(CATEGORY_CUT), BRENVIK_WXK(CATEGORY_NAVIGATION),
};
#undef BRENVIK_WXK

// The stored name starts with "MOD_" although the constant itself starts with wxMOD_, so the
// prefix to strip is four characters long.
#define BRENVIK_MOD(suffix) {"MOD_" #suffix, wxMOD_##suffix}
// Some flags are combinations or aliases of others: ALTGR is ALT | CONTROL, 1 | 2 = 3, and WIN has
// the value of META, 8.
constexpr PublishedConstant modifier_constants[] = {
    BRENVIK_MOD(NONE), BRENVIK_MOD(ALT), BRENVIK_MOD(CONTROL), BRENVIK_MOD(ALTGR), BRENVIK_MOD(SHIFT),
    BRENVIK_MOD(META), BRENVIK_MOD(WIN), BRENVIK_MOD(RAW_CONTROL), BRENVIK_MOD(CMD), BRENVIK_MOD(ALL),
};
#undef BRENVIK_MOD

// Changes only A to Z, whatever the locale. For 'K' that is 75 - 65 + 97 = 107, 'k'; digits and
// underscores come back as they are.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Works on a copy, because the arrays are constexpr. N is deduced from the array, so a longer list
// needs no change here.
template <std::size_t N>
std::vector<PublishedConstant> sorted_by_name(const PublishedConstant (&constants)[N]) {
    std::vector<PublishedConstant> sorted(std::begin(constants), std::end(constants));
    // Names compare character by character, so "WXK_F10" comes before "WXK_F2". The names within
    // each array are all different, which makes the order fully determined although std::sort is
    // not stable.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return sorted;
}

std::string lower_name_without_prefix(std::string_view name, std::string_view prefix) {
    // Only the length of the prefix is used and its text is not compared, so the name must really
    // start with it. "WXK_PAGEUP" loses four characters and ends as "pageup". A name shorter than
    // the prefix would make substr throw std::out_of_range.
    std::string rest(name.substr(prefix.size()));
    std::transform(rest.begin(), rest.end(), rest.begin(), ascii_lower);
    return rest;
}

// In sorted order of names, so that of two names equal but for letter case the later wins.
template <std::size_t N>
std::shared_ptr<const NameTable> table_without_prefix(const PublishedConstant (&constants)[N], std::string_view prefix) {
    auto table = std::make_shared<NameTable>();
    for (const PublishedConstant& constant : sorted_by_name(constants)) {
        // The listed suffixes are all upper case, so no two names fall together here and each
        // constant keeps an entry of its own.
        table->insert_or_assign(lower_name_without_prefix(constant.name, prefix), constant.value);
    }
    return table;
}

}  // namespace

// Several names may lead to one code: "back", "control_h" and "category_tab" all give 8. The
// static is initialised once, even when threads make the first call together.
const std::shared_ptr<const NameTable>& wx_key_codes() {
    static const std::shared_ptr<const NameTable> table = table_without_prefix(key_code_constants, "WXK_");
    return table;
}

const std::shared_ptr<const NameTable>& wx_modifier_flags() {
    static const std::shared_ptr<const NameTable> table = table_without_prefix(modifier_constants, "MOD_");
    return table;
}

// The key here is the code, so names with the same code overwrite each other in sorted order. For
// 13, "control_m" is written first and "return" then replaces it.
const std::shared_ptr<const KeyCodeNames>& wx_key_code_names() {
    static const std::shared_ptr<const KeyCodeNames> table = [] {
        auto names = std::make_shared<KeyCodeNames>();
        for (const PublishedConstant& constant : sorted_by_name(key_code_constants)) {
            // WXControlHotkeyHandler builds its key strings from these names. A new constant that
            // shares a code and sorts later would therefore change the string that existing
            // registrations must match.
            names->insert_or_assign(constant.value, lower_name_without_prefix(constant.name, "WXK_"));
        }
        return names;
    }();
    return table;
}

}  // namespace hotkeys
