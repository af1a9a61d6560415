/*
 * Checks the table that turns Windows virtual-key codes into X11 keysyms, including codes with
 * several keysyms or none.
 */
#include "hotkeys/x11_keysyms.h"

#include <gtest/gtest.h>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <vector>

namespace hotkeys_test {
namespace {

// The keysyms are compared in order, so a code with two must list them as the function does; an
// empty list means that no X11 key stands for the code.
struct KeysymCase {
    int virtual_key;
    std::vector<unsigned long> keysyms;
};

TEST(X11KeysymsTest, MapsVirtualKeysByTheirWindowsMeaning) {
    // Letters give the small-letter keysym: 'C' is 67 and becomes XK_c.
    const KeysymCase cases[] = {
        {'C', {XK_c}},
        {'Q', {XK_q}},
        {'0', {XK_0}},
        {44, {XK_Print}},   // "," gives 44: VK_SNAPSHOT, not the comma
        {46, {XK_Delete}},  // "." gives 46: VK_DELETE
        {96, {XK_KP_0}},    // "`" gives 96: VK_NUMPAD0
        {105, {XK_KP_9}},
        {112, {XK_F1}},
        {135, {XK_F24}},
        {188, {XK_comma}},
        {190, {XK_period}},
        {192, {XK_grave}},
        {186, {XK_semicolon}},
        {91, {XK_Super_L}},
        {93, {XK_Menu}},
        {33, {XK_Prior}},
        {12, {XK_Clear, XK_KP_Begin}},
        {173, {XF86XK_AudioMute}},
        {1, {}},     // a mouse button
        {229, {}},   // an IME state
        {0x4000, {}},
    };
    for (const KeysymCase& c : cases) {
        EXPECT_EQ(hotkeys::keysyms_for_virtual_key(c.virtual_key), c.keysyms) << c.virtual_key;
    }
}

}  // namespace
}  // namespace hotkeys_test
