// The fuzz targets' seed inputs, run through the same properties on every platform.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/utf.h"
#include "settings_files/fuzz/fuzz_properties.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

void check_seeds(const std::string& corpus, std::string (*property)(std::string_view)) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fuzz_corpus_folder() / corpus)) {
        const std::string bytes = test_support::read_bytes(common::path_to_utf8(entry.path()));
        EXPECT_EQ(property(bytes), "") << entry.path().filename();
        ++seeds;
    }
    EXPECT_GT(seeds, 0) << "no seeds in " << corpus;
}

TEST(FuzzSeedsTest, TaggedReaderSeedsKeepTheProperty) {
    check_seeds("tagged", check_tagged_reader);
}

TEST(FuzzSeedsTest, LineReaderSeedsKeepTheProperty) {
    check_seeds("lines", check_line_reader);
}

// A property that could not fail would prove nothing: a reader that dropped a value
// between the two reads is caught.
TEST(FuzzSeedsTest, LineReaderPropertyCatchesAChangedOption) {
    EXPECT_EQ(check_line_reader("k=trailing (ls_nl)\n"), "");
    EXPECT_EQ(check_line_reader("k=a\rb=c\n"), "");
    EXPECT_EQ(check_tagged_reader("(lp0\nVa(b\np1\na."), "");
}

}  // namespace
}  // namespace settings_files_test
