#include "common/utf.h"

#include <gtest/gtest.h>

namespace common_test {
namespace {

TEST(UtfLinuxTest, PathBytesPassThroughUnchanged) {
    // A Linux file name need not be UTF-8; it must still name the same file after a round trip.
    const std::filesystem::path path = common::path_from_utf8("é/a\xff.txt");
    EXPECT_EQ(path.native(), "é/a\xff.txt");
    EXPECT_EQ(common::path_to_utf8(path), "é/a\xff.txt");
}

}  // namespace
}  // namespace common_test
