/*
 * Holds the key and modifier names as constant arrays and turns each array into a map the first
 * time it is asked for. modifiers() and keys() keep their map in a function-local static, so the
 * build runs once even with several threads and works during the static initialization of other
 * files. Callers share the same read-only map through the returned pointer.
 */
#include "hotkeys/key_constants.h"

#include <string_view>

namespace hotkeys {
namespace {

// The name views a string literal, which lives for the whole run; make_table copies it into the
// map's own string.
struct NamedCode {
    std::string_view name;
    int code;
};

// One bit per flag, so codes combine with OR: alt and control give 3. The values match the
// windows_ constants that the Linux hot keys test, and both must change together.
constexpr NamedCode modifier_flags[] = {
    {"alt", 1},
    {"control", 2},
    {"shift", 4},
    {"win", 8},
};

// Names are unique but codes are not: "prior" and "pageup" are both 33, so a code cannot be turned
// back into one name. "shift" and "control" also stand in modifier_flags with other codes, and the
// order of lookup decides which applies.
constexpr NamedCode virtual_keys[] = {
    // buttons and control keys
    {"lbutton", 1}, {"rbutton", 2}, {"cancel", 3}, {"mbutton", 4}, {"xbutton1", 5}, {"xbutton2", 6},
    {"back", 8}, {"tab", 9}, {"clear", 12}, {"return", 13}, {"shift", 16}, {"control", 17},
    {"menu", 18}, {"pause", 19}, {"capital", 20}, {"kana", 21}, {"hangeul", 21}, {"hangul", 21},
    {"junja", 23}, {"final", 24}, {"hanja", 25}, {"kanji", 25}, {"escape", 27}, {"convert", 28},
    {"nonconvert", 29}, {"accept", 30}, {"modechange", 31},
    // navigation and editing
    {"space", 32}, {"prior", 33}, {"pageup", 33}, {"next", 34}, {"pagedown", 34}, {"end", 35},
    {"home", 36}, {"left", 37}, {"up", 38}, {"right", 39}, {"down", 40}, {"select", 41},
    {"print", 42}, {"execute", 43}, {"snapshot", 44}, {"insert", 45}, {"delete", 46}, {"help", 47},
    // system and numeric keypad
    {"lwin", 91}, {"rwin", 92}, {"apps", 93},
    {"numpad0", 96}, {"numpad1", 97}, {"numpad2", 98}, {"numpad3", 99}, {"numpad4", 100},
    {"numpad5", 101}, {"numpad6", 102}, {"numpad7", 103}, {"numpad8", 104}, {"numpad9", 105},
    {"multiply", 106}, {"add", 107}, {"separator", 108}, {"subtract", 109}, {"decimal", 110},
    {"divide", 111},
    // function keys
    {"f1", 112}, {"f2", 113}, {"f3", 114}, {"f4", 115}, {"f5", 116}, {"f6", 117}, {"f7", 118},
    {"f8", 119}, {"f9", 120}, {"f10", 121}, {"f11", 122}, {"f12", 123}, {"f13", 124},
    {"f14", 125}, {"f15", 126}, {"f16", 127}, {"f17", 128}, {"f18", 129}, {"f19", 130},
    {"f20", 131}, {"f21", 132}, {"f22", 133}, {"f23", 134}, {"f24", 135},
    // locks, left and right keys, browser, volume and media
    {"numlock", 144}, {"scroll", 145}, {"lshift", 160}, {"rshift", 161}, {"lcontrol", 162},
    {"rcontrol", 163}, {"lmenu", 164}, {"rmenu", 165}, {"browser_back", 166},
    {"browser_forward", 167}, {"volume_mute", 173}, {"volume_down", 174}, {"volume_up", 175},
    {"media_next_track", 176}, {"media_prev_track", 177}, {"media_play_pause", 179},
    // punctuation (US layout)
    {";", 186}, {"=", 187}, {"-", 189}, {"/", 191}, {"[", 219}, {"\\", 220}, {"]", 221}, {"'", 222},
    // others
    {"processkey", 229}, {"attn", 246}, {"crsel", 247}, {"exsel", 248}, {"ereof", 249},
    {"play", 250}, {"zoom", 251}, {"noname", 252}, {"pa1", 253}, {"oem_clear", 254},
};

template <std::size_t N>
std::shared_ptr<const NameTable> make_table(const NamedCode (&entries)[N]) {
    auto table = std::make_shared<NameTable>();
    for (const NamedCode& entry : entries) {
        // emplace keeps the first entry of a name, so a duplicate added later in the array would
        // be ignored without an error.
        table->emplace(entry.name, entry.code);
    }
    return table;
}

}  // namespace

const std::shared_ptr<const NameTable>& modifiers() {
    static const std::shared_ptr<const NameTable> table = make_table(modifier_flags);
    return table;
}

const std::shared_ptr<const NameTable>& keys() {
    static const std::shared_ptr<const NameTable> table = make_table(virtual_keys);
    return table;
}

}  // namespace hotkeys
