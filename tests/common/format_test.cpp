/*
 * Checks the printf-style formatter on single conversions, on long messages and through its
 * va_list form, comparing with text that is written out or joined by hand.
 */
#include "common/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace common_test {
namespace {

using common::format_printf;

TEST(FormatTest, Conversions) {
    EXPECT_EQ(format_printf("Key %s is already registered to a function", "ctrl+alt+b"),
              "Key ctrl+alt+b is already registered to a function");
    // 12.34 rounds to 12.3 and is padded to width 5, so two spaces follow "at".
    EXPECT_EQ(format_printf("%d%% at %5.1f W", 80, 12.34), "80% at  12.3 W");
    EXPECT_EQ(format_printf("%lld %llu", LLONG_MIN, ULLONG_MAX),
              "-9223372036854775808 18446744073709551615");
    EXPECT_EQ(format_printf("%zu", SIZE_MAX), std::to_string(SIZE_MAX));
    EXPECT_EQ(format_printf("%s", ""), "");
}

TEST(FormatTest, MessagesAroundTheStackBufferSize) {
    for (const std::size_t length : {255u, 256u, 257u, 4000u}) {
        const std::string long_text(length, 'x');
        const std::string message = format_printf("[%s]", long_text.c_str());
        EXPECT_EQ(message, "[" + long_text + "]") << "length " << length;
    }
}

// Declared apart from its body because GCC does not accept a format attribute after the declarator
// of a definition.
std::string forward(const char* format, ...) COMMON_PRINTF_FORMAT(1, 2);
std::string forward(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = common::vformat_printf(format, args);
    va_end(args);
    return text;
}

// A va_list cannot be read twice without a copy. If a second formatting pass went on from a used
// list, the arguments around the 300 characters would come out wrong.
TEST(FormatTest, VaListVariantReusesArgumentsForLongMessages) {
    const std::string long_text(300, 'y');
    EXPECT_EQ(forward("%d:%s:%d", 1, long_text.c_str(), 2), "1:" + long_text + ":2");
}

}  // namespace
}  // namespace common_test
