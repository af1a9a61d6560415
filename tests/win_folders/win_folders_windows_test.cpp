/*
 * Runs the getters against the real shell, with no query replaced. As the folders depend on the
 * machine, the tests compare answers with the file system, with other Windows calls and with each
 * other instead of fixed paths. The published constants are checked against the shell header's
 * values, joined by name.
 */
#include "win_folders/win_folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <map>
#include <string>

#include "common/utf.h"
#include "win_folders/shell_csidl_values.h"

// The shell's own answers, under Wine on the test machines.
namespace win_folders_test {
namespace {

TEST(WinFoldersWindowsTest, ShellAnswersTheUsersAndSystemsFolders) {
    const struct {
        const char* name;
        std::string (*getter)();
    } getters[] = {
        {"get_local_appdata", win_folders::get_local_appdata},
        {"get_appdata", win_folders::get_appdata},
        {"get_desktop", win_folders::get_desktop},
        {"get_personal", win_folders::get_personal},
        {"get_program_files", win_folders::get_program_files},
        {"get_program_files_common", win_folders::get_program_files_common},
        {"get_common_appdata", win_folders::get_common_appdata},
        {"get_system", win_folders::get_system},
        {"get_windows", win_folders::get_windows},
    };
    for (const auto& getter : getters) {
        SCOPED_TRACE(getter.name);
        const std::string folder = getter.getter();
        EXPECT_TRUE(std::filesystem::path(common::path_from_utf8(folder)).is_absolute()) << folder;
        EXPECT_TRUE(std::filesystem::is_directory(common::path_from_utf8(folder))) << folder;
    }
}

TEST(WinFoldersWindowsTest, SystemAndWindowsFoldersMatchTheKernelsAnswer) {
    wchar_t windows[MAX_PATH] = {};
    // The call returns the length written, or 0 on failure; stopping here avoids comparing with an
    // empty buffer.
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    // wchar_t has 16 bits on Windows, so the cast only changes the type of the same UTF-16 units.
    EXPECT_EQ(win_folders::get_windows(), common::utf16_to_utf8(reinterpret_cast<char16_t*>(windows)));
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    EXPECT_EQ(win_folders::get_system(), common::utf16_to_utf8(reinterpret_cast<char16_t*>(system)));
}

TEST(WinFoldersWindowsTest, PublishedConstantsAreTheShellHeadersValues) {
// Needs the CSIDL names not to be macros here: otherwise the one after PathConstants:: would be
// replaced by its number.
#define BRENVIK_PUBLISHED_VALUE(name) {#name, win_folders::PathConstants::name},
    const std::map<std::string, int> published = {BRENVIK_CSIDL_NAMES(BRENVIK_PUBLISHED_VALUE)};
#undef BRENVIK_PUBLISHED_VALUE
    std::map<std::string, int> expected = shell_header_csidl_values();
    // Kept at the older shell's 12 (the desktop's "My Documents" item); today's header makes it
    // another name for CSIDL_PERSONAL.
    expected["CSIDL_MYDOCUMENTS"] = 12;
    for (const auto& [name, value] : expected) {
        // Both maps are built from the same list, so at() finds each name; a missing one would
        // throw and fail the test.
        EXPECT_EQ(published.at(name), value) << name;
    }
}

// Holds although CSIDL_MYDOCUMENTS is published as 12: the getter asks for 5, the same identifier
// as get_personal.
TEST(WinFoldersWindowsTest, MyDocumentsIsPersonal) {
    EXPECT_EQ(win_folders::get_my_documents(), win_folders::get_personal());
}

TEST(WinFoldersWindowsTest, UnknownIdentifierFailsWithANegativeResult) {
    try {
        win_folders::_get_path_buf(0x7f);
        FAIL() << "no failure";
    } catch (const win_folders::WinFoldersError& error) {
        // The pattern must match the whole message and requires the minus sign, so a result
        // printed as unsigned would fail.
        EXPECT_THAT(std::string(error.what()),
                    testing::MatchesRegex("Failed to retrieve windows path: -\\d+"));
    }
}

}  // namespace
}  // namespace win_folders_test
