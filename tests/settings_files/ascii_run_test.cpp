#include "settings_files/ascii_run.h"

#include <gtest/gtest.h>

#include <string>

#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

// The scan goes a word at a time and then byte by byte: a byte with its top bit set is found
// wherever it falls, in a word or in the tail, from any start.
TEST(AsciiRunTest, EndsAtTheFirstByteWithItsTopBitFromAnyStart) {
    const std::string ascii(19, 'a');
    for (std::size_t high = 0; high < ascii.size(); ++high) {
        for (const char byte : {'\x80', '\xC3', '\xFF'}) {
            std::string text = ascii;
            text[high] = byte;
            for (std::size_t from = 0; from <= high; ++from) {
                EXPECT_EQ(ascii_run_end(text, from), high) << "byte at " << high << ", from " << from;
            }
            EXPECT_EQ(ascii_run_end(text, high + 1), text.size()) << "byte at " << high;
        }
    }
    for (std::size_t size = 0; size <= 17; ++size) {
        EXPECT_EQ(ascii_run_end(std::string(size, '\x7F')), size);
    }
}

}  // namespace
}  // namespace settings_files_test
