#include "settings_files/common_base.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/utf.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

TEST(PreferredFileTest, NothingEmptyOrASingleName) {
    EXPECT_EQ(preferred_file(FileChoice()), std::nullopt);
    EXPECT_EQ(preferred_file(""), std::nullopt);
    EXPECT_EQ(preferred_file(std::vector<std::string>{}), std::nullopt);
    // A single name comes back unchanged, existing or not.
    EXPECT_EQ(preferred_file("opts.ini"), "opts.ini");
    EXPECT_EQ(preferred_file(std::string("no/such/folder/keys.ini")), "no/such/folder/keys.ini");
}

TEST(PreferredFileTest, TheFirstCandidateThatExistsElseTheFirst) {
    TemporaryFolder folder;
    const std::string first = folder.file("first.ini");
    const std::string second = folder.file("second.ini");
    EXPECT_EQ(preferred_file({first, second}), first);
    test_support::write_bytes(second, "");
    EXPECT_EQ(preferred_file({first, second}), second);
    std::filesystem::create_directory(common::path_from_utf8(first));
    EXPECT_EQ(preferred_file({first, second}), first) << "a folder counts as existing";
}

TEST(PreferredFileTest, APathGivesItsTextWithoutALook) {
    const std::filesystem::path path = common::path_from_utf8("no/such/caf\u00e9.ini");
    EXPECT_EQ(preferred_file(path), common::path_to_utf8(path));
}

}  // namespace
}  // namespace settings_files_test
