/*
 * Checks common::repr against tables of input and expected text: one for valid UTF-8, where the
 * result must equal Python's repr(), and one for malformed bytes, which are escaped one by one.
 * Both tests run through their table and report a failing row by its name.
 */
#include "common/repr.h"

#include <gtest/gtest.h>

#include <string_view>

namespace common_test {
namespace {

using namespace std::string_view_literals;

// The texts are string_views because some contain a NUL byte, at which a plain C string would end.
// Literals such as "\x80" "a" are split because a hex escape would otherwise take in the following
// letter as another digit.
struct ReprCase {
    const char* name;
    std::string_view text;
    std::string_view expected;
};

// Expected values are Python 3.11's repr() of the same text.
constexpr ReprCase python_cases[] = {
    {"empty", ""sv, "''"},
    {"plain", "Battery at 80%"sv, "'Battery at 80%'"},
    {"single quote only", "it's"sv, "\"it's\""},
    {"double quote only", "say \"hi\""sv, "'say \"hi\"'"},
    {"both quotes", "it's \"ok\""sv, "'it\\'s \"ok\"'"},
    {"backslash", "C:\\Users\\x"sv, "'C:\\\\Users\\\\x'"},
    {"tab newline return", "a\tb\nc\rd"sv, "'a\\tb\\nc\\rd'"},
    {"other controls and DEL", "\x00\x07\x1b\x7f"sv, "'\\x00\\x07\\x1b\\x7f'"},
    {"C1 control", "\xc2\x80\xc2\x9f"sv, "'\\x80\\x9f'"},
    {"no-break space", "a\xc2\xa0" "b"sv, "'a\\xa0b'"},
    {"soft hyphen", "a\xc2\xad" "b"sv, "'a\\xadb'"},
    {"printable latin", "café ÿ"sv, "'café ÿ'"},
    {"line separator", "a\xe2\x80\xa8" "b"sv, "'a\\u2028b'"},
    {"zero width space", "\xe2\x80\x8b"sv, "'\\u200b'"},
    {"ideographic space", "\xe3\x80\x80"sv, "'\\u3000'"},
    {"CJK", "日本.txt"sv, "'日本.txt'"},
    {"emoji", "😀"sv, "'😀'"},
    {"unassigned BMP", "\xcd\xb8"sv, "'\\u0378'"},
    {"unassigned astral", "\xf3\xa0\x82\x80"sv, "'\\U000e0080'"},
    {"private use", "\xee\x80\x80\xf3\xb0\x80\x80"sv, "'\\ue000\\U000f0000'"},
    {"BOM", "\xef\xbb\xbf"sv, "'\\ufeff'"},
    {"escape before hex letter", "\x01" "a"sv, "'\\x01a'"},
};

TEST(ReprTest, MatchesPythonRepr) {
    for (const ReprCase& c : python_cases) {
        EXPECT_EQ(common::repr(c.text), c.expected) << c.name;
    }
}

// Python has no str holding such bytes; each byte that is not valid UTF-8 becomes \xNN.
constexpr ReprCase invalid_utf8_cases[] = {
    {"lone byte", "\xff"sv, "'\\xff'"},
    {"stray continuation", "\x80" "a"sv, "'\\x80a'"},
    {"truncated sequence", "a\xe6\x97" "b"sv, "'a\\xe6\\x97b'"},
    {"truncated at end", "\xf0\x9f\x98"sv, "'\\xf0\\x9f\\x98'"},
    {"overlong slash", "\xc0\xaf"sv, "'\\xc0\\xaf'"},
    {"overlong three-byte slash", "\xe0\x80\xaf"sv, "'\\xe0\\x80\\xaf'"},
    {"encoded surrogate", "\xed\xa0\x80"sv, "'\\xed\\xa0\\x80'"},
    {"past U+10FFFF", "\xf4\x90\x80\x80"sv, "'\\xf4\\x90\\x80\\x80'"},
    {"valid text resumes", "\xfe" "é'"sv, "\"\\xfeé'\""},
};

// Decoding resumes right after a bad byte: in a, E6, 97, b the three-byte sequence is cut short,
// so E6 and 97 are escaped and b is kept. The result can be ambiguous, as a stray byte 80 and a
// valid U+0080 both come out as \x80.
TEST(ReprTest, InvalidUtf8BytesAreHexEscaped) {
    for (const ReprCase& c : invalid_utf8_cases) {
        EXPECT_EQ(common::repr(c.text), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace common_test
