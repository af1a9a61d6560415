/*
 * Tests how key strings become numeric codes and how they are brought to a standard form. It first
 * pins down the two Windows name tables, then parses strings with the window handler that uses
 * them, including the exact error messages. The base wx handler is checked against the toolkit's
 * own constants instead. Standardizing is separate from parsing: it works on names alone, ignores
 * letter case and drops tokens that parsing would reject.
 */
#include <gtest/gtest.h>

#include <wx/defs.h>

#include <cctype>
#include <string>
#include <vector>

#include "common/error.h"
#include "hotkeys/base_wx_handler.h"
#include "hotkeys/key_constants.h"
#include "hotkeys/wx_handler.h"
#include "recording_hotkeys.h"

namespace hotkeys_test {
namespace {

using hotkeys::KeyCombination;

// The window handler translates with the Windows tables; its constructor touches neither
// window nor system, so no window is needed here.
class KeyStringsTest : public testing::Test {
protected:
    // The recording layer stands in for the system's hot keys, so building a handler per test
    // registers nothing with the system.
    hotkeys::WXHotkeyHandler handler{nullptr, std::make_shared<RecordingHotkeys>()};
};

TEST(KeyTablesTest, ModifiersAreTheWindowsHotKeyFlags) {
    const hotkeys::NameTable expected{{"alt", 1}, {"control", 2}, {"shift", 4}, {"win", 8}};
    // Compares the whole table, so an added name fails too. The values are separate bits and can
    // be OR-ed: shift 4 and win 8 make 12.
    EXPECT_EQ(*hotkeys::modifiers(), expected);
}

TEST(KeyTablesTest, KeysHold122LowerCaseNamesWithVirtualKeyCodes) {
    const hotkeys::NameTable& keys = *hotkeys::keys();
    EXPECT_EQ(keys.size(), 122u);
    for (const auto& [name, code] : keys) {
        EXPECT_GE(code, 1) << name;
        EXPECT_LE(code, 254) << name;
        for (const char c : name) {
            // The cast matters: isupper has undefined behaviour for a negative char.
            EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c))) << name;
        }
    }
    // Some codes have several names, such as kana, hangeul and hangul for 21, so the table can't
    // be reversed without choosing among them.
    const std::vector<std::pair<std::string, int>> samples = {
        {"lbutton", 1},  {"back", 8},      {"return", 13},     {"kana", 21},           {"hangeul", 21},
        {"hangul", 21},  {"hanja", 25},    {"kanji", 25},      {"modechange", 31},     {"space", 32},
        {"prior", 33},   {"pageup", 33},   {"next", 34},       {"pagedown", 34},       {"snapshot", 44},
        {"delete", 46},  {"help", 47},     {"lwin", 91},       {"apps", 93},           {"numpad0", 96},
        {"numpad9", 105}, {"divide", 111}, {"f1", 112},        {"f16", 127},           {"f24", 135},
        {"numlock", 144}, {"rmenu", 165},  {"media_play_pause", 179}, {";", 186},      {"=", 187},
        {"-", 189},      {"/", 191},       {"[", 219},         {"\\", 220},            {"]", 221},
        {"'", 222},      {"processkey", 229}, {"pa1", 253},    {"oem_clear", 254},     {"shift", 16},
        {"control", 17},
    };
    for (const auto& [name, code] : samples) {
        // Ends the test on a missing name, before at() would throw for it.
        ASSERT_TRUE(keys.contains(name)) << name;
        EXPECT_EQ(keys.at(name), code) << name;
    }
    // Letters and digits need no entry, as a single character translates by its own code; alt and
    // win are found in the modifier table only.
    for (const std::string absent : {"a", "z", "0", "9", ",", ".", "`", "alt", "win", "ctrl", "F1"}) {
        EXPECT_FALSE(keys.contains(absent)) << absent;
    }
}

TEST_F(KeyStringsTest, WindowHandlerSharesTheTablesRatherThanCopyingThem) {
    // Compares the pointers, not the contents, so an equal copy of the table would fail.
    EXPECT_EQ(handler.replacement_keys, hotkeys::keys());
    EXPECT_EQ(handler.replacement_mods, hotkeys::modifiers());
}

struct ParseCase {
    std::string key_string;
    // The codes of all tokens but the last, OR-ed together, then the code of the last token.
    KeyCombination expected;
};

TEST_F(KeyStringsTest, TranslatesKeyStrings) {
    // In "shift+win+c" the last token gives 67, the code of C, and the others 4 | 8 = 12.
    // "control" alone gives 2 from the modifier table, although the key table has 17 for that
    // name. OR-ing rather than adding keeps "shift+shift+c" at 4.
    const ParseCase cases[] = {
        {"shift+win+c", {12, 67}},
        {"shift+win+q", {12, 81}},
        {"c", {0, 67}},
        {"C", {0, 67}},
        {"7", {0, 55}},
        {" ", {0, 32}},
        {"\xC3\xA9", {0, 0xC9}},                   // é takes the code of É
        {"shift+win", {4, 8}},                     // the modifier table first, even in the last place
        {"control", {0, 2}},
        {"alt+shift", {1, 4}},
        {",", {0, 44}},                            // not in the table: the character's own code
        {".", {0, 46}},
        {"`", {0, 96}},
        {"space+a", {32, 65}},                     // a key name in a modifier place is OR-ed in
        {"tab+x", {9, 88}},
        {"control+alt+delete", {3, 46}},
        {"f1", {0, 112}},
        {"f24", {0, 135}},
        {"prior", {0, 33}},
        {"pageup", {0, 33}},
        {"win+;", {8, 186}},
        {"shift+shift+c", {4, 67}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(handler.parse_key(c.key_string), c.expected) << c.key_string;
    }
}

TEST_F(KeyStringsTest, TakesTheTextFormOfANumberAndAnyNonEmptySeparator) {
    // The number is read as the text "5", whose character code is 53; it is not taken as key code
    // 5.
    EXPECT_EQ(handler.parse_key(5), (KeyCombination{0, 53}));
    EXPECT_THROW(handler.parse_key(12), hotkeys::HotkeyHandlerError);  // "12" is no name
    EXPECT_EQ(handler.parse_key("shift-win-c", "-"), (KeyCombination{12, 67}));
    EXPECT_EQ(handler.parse_key("shift, win, c", ", "), (KeyCombination{12, 67}));
    // Without its separator, a key string is one token.
    EXPECT_THROW(handler.parse_key("shift+win+c", "::"), hotkeys::HotkeyHandlerError);
}

struct FailureCase {
    std::string key_string;
    std::string message;
};

TEST_F(KeyStringsTest, NamesTheFirstTokenWithoutACode) {
    // Splitting keeps empty tokens and trims nothing, so "shift+" fails on '' and "shift +c" on
    // 'shift ' with its blank. Tokens are checked from the left: "ctrl+bogus+c" reports ctrl. The
    // message quotes the token as Python's repr does, with double quotes around one that holds an
    // apostrophe and a tab written as \\t.
    const FailureCase cases[] = {
        {"", "Could not translate key '' into a valid keycode."},
        {"shift+", "Could not translate key '' into a valid keycode."},
        {"+c", "Could not translate key '' into a valid keycode."},
        {"shift++c", "Could not translate key '' into a valid keycode."},
        {"shift +c", "Could not translate key 'shift ' into a valid keycode."},
        {"Shift+c", "Could not translate key 'Shift' into a valid keycode."},
        {"F1", "Could not translate key 'F1' into a valid keycode."},
        {"ctrl+bogus+c", "Could not translate key 'ctrl' into a valid keycode."},
        {"it's+c", "Could not translate key \"it's\" into a valid keycode."},
        {"shift+win+cc", "Could not translate key 'cc' into a valid keycode."},
        {"\tx", "Could not translate key '\\tx' into a valid keycode."},
    };
    for (const FailureCase& c : cases) {
        try {
            handler.parse_key(c.key_string);
            ADD_FAILURE() << "no failure for " << c.key_string;
        } catch (const hotkeys::HotkeyHandlerError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.key_string;
        }
    }
}

TEST_F(KeyStringsTest, OneCharacterWhoseUpperCaseIsLongerFailsAsATypeFailure) {
    // In upper case these become SS and FI, two characters each, so there is no single character
    // to take a code from.
    for (const std::string character : {"\xC3\x9F" /* ß */, "\xEF\xAC\x81" /* ﬁ */}) {
        EXPECT_THROW(handler.parse_key("shift+" + character), common::TypeError) << character;
    }
}

TEST_F(KeyStringsTest, RefusesAnEmptySeparatorBeforeTranslating) {
    try {
        // The key string could not be translated either, so getting the separator's error shows
        // that the separator is checked first.
        handler.parse_key("no such key", "");
        ADD_FAILURE() << "no failure";
    } catch (const common::ValueError& error) {
        EXPECT_STREQ(error.what(), "empty separator");
    }
}

TEST(BaseWXHotkeyHandlerTest, TranslatesWithTheToolkitsOwnConstants) {
    const hotkeys::BaseWXHotkeyHandler handler;
    EXPECT_EQ(handler.keycode_from_key("back"), WXK_BACK);
    // The codes of f1 and numpad_enter are expected 277 below the toolkit's constants, while back
    // above keeps its value.
    EXPECT_EQ(handler.keycode_from_key("f1"), WXK_F1 - 277);
    EXPECT_EQ(handler.keycode_from_key("numpad_enter"), WXK_NUMPAD_ENTER - 277);
    EXPECT_EQ(handler.keycode_from_key("alt"), wxMOD_ALT);
    EXPECT_EQ(handler.keycode_from_key("altgr"), wxMOD_ALTGR);
    EXPECT_EQ(handler.keycode_from_key("win"), wxMOD_WIN);
    EXPECT_EQ(handler.keycode_from_key("control"), wxMOD_CONTROL);  // modifiers before keys
    EXPECT_EQ(handler.keycode_from_key("all"), wxMOD_ALL);           // modifier codes are never lowered
    EXPECT_EQ(handler.keycode_from_key("c"), 'C');
    // The modifiers are wxMOD_CONTROL 2 | wxMOD_SHIFT 4 = 6.
    EXPECT_EQ(handler.parse_key("control+shift+f2"), (KeyCombination{6, WXK_F2 - 277}));
    EXPECT_THROW(handler.keycode_from_key("pageup_"), hotkeys::HotkeyHandlerError);
}

struct StandardCase {
    std::string key_string;
    std::vector<std::string> expected;
};

TEST(StandardizeTest, PutsModifiersInCanonicalOrderInLowerCase) {
    const hotkeys::HotkeyHandler handler;
    // Modifiers come out once each in the order control, win, alt, shift, followed by the last
    // token unless that is a modifier itself. Other tokens are dropped without an error: "a+b"
    // keeps only b, and "ctrl+c" only c, because ctrl is not a modifier name here.
    const StandardCase cases[] = {
        {"Shift+Control+X", {"control", "shift", "x"}},
        {"alt+win+a", {"win", "alt", "a"}},
        {"shift+alt+win+control+f5", {"control", "win", "alt", "shift", "f5"}},
        {"shift+shift+c", {"shift", "c"}},
        {"a+b", {"b"}},
        {"ctrl+c", {"c"}},
        {"x+control", {"control"}},
        {"", {""}},
        {"SHIFT+\xC3\x89", {"shift", "\xC3\xA9"}},  // É lower-cases to é
    };
    for (const StandardCase& c : cases) {
        EXPECT_EQ(handler.standardize_key(c.key_string), c.expected) << c.key_string;
    }
}

TEST(StandardizeTest, KeymapKeepsItsNamesAndOrderAndIsNotChanged) {
    const hotkeys::HotkeyHandler handler;
    const hotkeys::Keymap keymap = {{"quit", "Shift+Control+X"}, {"toggle", "alt+win+a"}, {"empty", ""}};
    // A copy taken before the call, to show afterwards that the argument was left alone.
    const hotkeys::Keymap original = keymap;
    // The standard parts are joined again with +, so "alt+win+a" becomes "win+alt+a"; an empty key
    // string stays empty.
    const hotkeys::Keymap expected = {{"quit", "control+shift+x"}, {"toggle", "win+alt+a"}, {"empty", ""}};
    EXPECT_EQ(handler.standardize_keymap(keymap), expected);
    EXPECT_EQ(keymap, original);
    EXPECT_TRUE(handler.standardize_keymap({}).empty());
}

}  // namespace
}  // namespace hotkeys_test
