/*
 * Compares the user folders with what win_folders itself answers and checks that a failed open
 * raises an error. No platform override or fake query is set, so the answers depend on the
 * machine's real shell.
 */
#include "platform_support/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/error.h"
#include "common/utf.h"
#include "win_folders/win_folders.h"

// The Windows branches against the real shell, under Wine on the test machines.
namespace platform_support_test {
namespace {

TEST(PathsWindowsTest, UserFoldersComeFromTheShell) {
    const std::filesystem::path appdata = common::path_from_utf8(win_folders::get_appdata());
    EXPECT_EQ(platform_support::app_data_path("My App"), common::path_to_utf8(appdata / "My App"));
    // Spells out the backslash, which the comparison above leaves to the path type.
    EXPECT_EQ(platform_support::app_data_path("My App"), win_folders::get_appdata() + "\\My App");
    EXPECT_EQ(platform_support::documents_path(), win_folders::get_personal());
    EXPECT_EQ(platform_support::get_applications_path(), win_folders::get_program_files());
}

TEST(PathsWindowsTest, OpeningAMissingFileIsTheShellsError) {
    // The folder is missing as well, so there is nothing to open.
    EXPECT_THROW(platform_support::start_file("C:\\no such folder\\no such file.brenvik-none"), common::OSError);
}

}  // namespace
}  // namespace platform_support_test
