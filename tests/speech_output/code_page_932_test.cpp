#include "speech_output/outputs/code_page_932.h"

#include <gtest/gtest.h>

namespace speech_output_test {
namespace {

using speech_output::outputs::to_code_page_932;

// Runs on Linux against glibc's converter and, in the Windows build under Wine, against the
// system's code page tables: both must keep to exact mappings.
TEST(CodePage932Test, ExactCodesOnlyAndOneQuestionMarkForEachCharacterWithout) {
    const struct {
        const char* name;
        std::string utf8;
        std::string expected;
    } cases[] = {
        {"empty", "", ""},
        {"ASCII unchanged, backslash and tilde included", "Battery half charged. \\~", "Battery half charged. \\~"},
        {"hiragana a", "\u3042", "\x82\xa0"},
        {"kanji", "\u96fb\u6c60", "\x93\x64\x92\x72"},
        {"half-width katakana", "\uff71", "\xb1"},
        {"circled one of the NEC row", "\u2460", "\x87\x40"},
        {"e acute, no plain e", "\u00e9", "?"},
        {"euro sign", "\u20ac", "?"},
        {"yen sign, not the backslash byte", "\u00a5", "?"},
        {"overline, not the tilde byte", "\u203e", "?"},
        {"emoji: one mark for the surrogate pair", "\U0001F50B", "?"},
        // Its low 16 bits are the control character 0x0B, which the code page holds.
        {"kanji outside the BMP: one mark, not its low 16 bits", "\U0002000B", "?"},
        {"mixed", "A\u00e9\u3042\U0001F50B.", "A?\x82\xa0?."},
        {"malformed UTF-8", "a\xff" "b", "a?b"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        EXPECT_EQ(to_code_page_932(test_case.utf8), test_case.expected);
    }
}

}  // namespace
}  // namespace speech_output_test
