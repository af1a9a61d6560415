/*
 * Checks is_printable on both sides of chosen range edges, such as 0x0377 to 0x037A, where only
 * the outer two are printable.
 */
#include "common/unicode_printable.h"

#include <gtest/gtest.h>

namespace common_test {
namespace {

// A char32_t can hold values that are not characters, so surrogates and numbers past 0x10FFFF are
// tested too and must give false.
struct PrintableCase {
    char32_t code_point;
    bool printable;
};

// Range edges of the generated table, checked against Python's str.isprintable().
constexpr PrintableCase edge_cases[] = {
    {0x0000, false},   {0x001F, false},   {0x0020, true},    {0x007E, true},
    {0x007F, false},   {0x00A0, false},   {0x00A1, true},    {0x00AC, true},
    {0x00AD, false},   {0x00AE, true},    {0x0377, true},    {0x0378, false},
    {0x0379, false},   {0x037A, true},    {0xD800, false},   {0xDFFF, false},
    {0xFFFD, true},    {0xFFFF, false},   {0x1F600, true},   {0xE01EF, true},
    {0xE01F0, false},  {0x10FFFF, false}, {0x110000, false}, {0xFFFFFFFF, false},
};

TEST(UnicodePrintableTest, AgreesWithPythonAtRangeEdges) {
    for (const PrintableCase& c : edge_cases) {
        // The cast and std::hex make a failing code point print as a hex number, such as U+ad.
        EXPECT_EQ(common::is_printable(c.code_point), c.printable)
            << "U+" << std::hex << static_cast<unsigned long>(c.code_point);
    }
}

}  // namespace
}  // namespace common_test
