/*
 * Translates Windows virtual-key codes into X keysyms. Codes that run in step with a block of
 * keysyms are computed by offset, and the others are looked up in named_keys. The two sets do not
 * overlap, so the order of the checks does not affect the result.
 */
#include "hotkeys/x11_keysyms.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <iterator>

namespace hotkeys {
namespace {

// One table row: a virtual-key code and up to two keysyms, the preferred one first. A third keysym
// would need a larger array.
struct VirtualKeyKeysyms {
    int virtual_key;
    unsigned long keysyms[2];  // 0 ends the list
};

// Letters, digits, keypad digits and function keys are ranges, handled in code.
constexpr VirtualKeyKeysyms named_keys[] = {
    {3, {XK_Break}},  // VK_CANCEL: Control+Break
    {8, {XK_BackSpace}},
    {9, {XK_Tab}},
    {12, {XK_Clear, XK_KP_Begin}},  // Windows reports keypad 5 without Num Lock as VK_CLEAR
    {13, {XK_Return}},
    {16, {XK_Shift_L}},
    {17, {XK_Control_L}},
    {18, {XK_Alt_L}},
    {19, {XK_Pause}},
    {20, {XK_Caps_Lock}},
    {21, {XK_Hangul, XK_Hiragana_Katakana}},  // VK_HANGUL, VK_KANA
    {23, {XK_Hangul_Jeonja}},
    {25, {XK_Hangul_Hanja, XK_Kanji}},  // VK_HANJA, VK_KANJI
    {27, {XK_Escape}},
    {28, {XK_Henkan}},
    {29, {XK_Muhenkan}},
    {31, {XK_Mode_switch}},
    {32, {XK_space}},
    {33, {XK_Prior}},
    {34, {XK_Next}},
    {35, {XK_End}},
    {36, {XK_Home}},
    {37, {XK_Left}},
    {38, {XK_Up}},
    {39, {XK_Right}},
    {40, {XK_Down}},
    {41, {XK_Select}},
    {43, {XK_Execute}},
    {44, {XK_Print}},  // VK_SNAPSHOT
    {45, {XK_Insert}},
    {46, {XK_Delete}},
    {47, {XK_Help}},
    {91, {XK_Super_L}},
    {92, {XK_Super_R}},
    {93, {XK_Menu}},
    {95, {XF86XK_Sleep}},
    {106, {XK_KP_Multiply}},
    {107, {XK_KP_Add}},
    {108, {XK_KP_Separator}},
    {109, {XK_KP_Subtract}},
    {110, {XK_KP_Decimal}},
    {111, {XK_KP_Divide}},
    {144, {XK_Num_Lock}},
    {145, {XK_Scroll_Lock}},
    {160, {XK_Shift_L}},
    {161, {XK_Shift_R}},
    {162, {XK_Control_L}},
    {163, {XK_Control_R}},
    {164, {XK_Alt_L}},
    {165, {XK_Alt_R, XK_ISO_Level3_Shift}},
    {166, {XF86XK_Back}},
    {167, {XF86XK_Forward}},
    {168, {XF86XK_Refresh}},
    {169, {XF86XK_Stop}},
    {170, {XF86XK_Search}},
    {171, {XF86XK_Favorites}},
    {172, {XF86XK_HomePage}},
    {173, {XF86XK_AudioMute}},
    {174, {XF86XK_AudioLowerVolume}},
    {175, {XF86XK_AudioRaiseVolume}},
    {176, {XF86XK_AudioNext}},
    {177, {XF86XK_AudioPrev}},
    {178, {XF86XK_AudioStop}},
    {179, {XF86XK_AudioPlay, XF86XK_AudioPause}},
    {180, {XF86XK_Mail}},
    {181, {XF86XK_AudioMedia}},
    {182, {XF86XK_MyComputer}},
    {183, {XF86XK_Calculator}},
    // The OEM keys by their place on the US layout.
    {186, {XK_semicolon}},
    {187, {XK_equal}},
    {188, {XK_comma}},
    {189, {XK_minus}},
    {190, {XK_period}},
    {191, {XK_slash}},
    {192, {XK_grave}},
    {219, {XK_bracketleft}},
    {220, {XK_backslash}},
    {221, {XK_bracketright}},
    {222, {XK_apostrophe}},
    {226, {XK_less}},  // the extra key of ISO keyboards
};

}  // namespace

std::vector<unsigned long> keysyms_for_virtual_key(int virtual_key) {
    // Windows uses the ASCII codes for the digit and letter keys, so character literals can serve
    // as the bounds.
    if (virtual_key >= '0' && virtual_key <= '9') {
        return {XK_0 + static_cast<unsigned long>(virtual_key - '0')};
    }
    if (virtual_key >= 'A' && virtual_key <= 'Z') {
        // Letters map to the lower-case keysym, the one the key gives without Shift: 'C' is 67,
        // two past 'A', and gives XK_c.
        return {XK_a + static_cast<unsigned long>(virtual_key - 'A')};
    }
    // Keypad digits 0 to 9: 101 - 96 = 5 gives XK_KP_5.
    if (virtual_key >= 96 && virtual_key <= 105) {
        return {XK_KP_0 + static_cast<unsigned long>(virtual_key - 96)};
    }
    // F1 to F24, whose keysyms are consecutive: 116 - 112 = 4 gives XK_F5.
    if (virtual_key >= 112 && virtual_key <= 135) {
        return {XK_F1 + static_cast<unsigned long>(virtual_key - 112)};
    }
    // Each code has one row in the table, so the first match is the only one. A second row for the
    // same code would never be reached.
    const auto found = std::find_if(std::begin(named_keys), std::end(named_keys),
                                    [&](const VirtualKeyKeysyms& entry) { return entry.virtual_key == virtual_key; });
    if (found == std::end(named_keys)) {
        return {};
    }
    std::vector<unsigned long> keysyms;
    for (const unsigned long keysym : found->keysyms) {
        // A row with one keysym leaves the second element zero, which must not be returned as a
        // key. So 13 gives one keysym, and 12 gives XK_Clear followed by XK_KP_Begin.
        if (keysym != 0) {
            keysyms.push_back(keysym);
        }
    }
    return keysyms;
}

}  // namespace hotkeys
