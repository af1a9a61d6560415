#include "common/utf_windows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "support/temporary_folder.h"

namespace common_test {
namespace {

TEST(UtfWindowsTest, PathHoldsWideCharacters) {
    const std::filesystem::path path = common::path_from_utf8("é/日本.txt");
    EXPECT_EQ(path.native(), L"\u00e9/\u65e5\u672c.txt");
}

TEST(UtfWindowsTest, MalformedPartsOfPathsBecomeReplacementCharacters) {
    EXPECT_EQ(common::path_from_utf8("a\xff.txt").native(), L"a\xFFFD.txt");
    // NTFS allows names that are not valid UTF-16; they must not make the conversion throw.
    EXPECT_EQ(common::path_to_utf8(std::filesystem::path(L"a\xD800.txt")), "a\xEF\xBF\xBD.txt");
}

TEST(UtfWindowsTest, WideConversionsRoundTrip) {
    EXPECT_EQ(common::to_wide("a😀é"), L"a\xD83D\xDE00\u00e9");
    EXPECT_EQ(common::from_wide(L"a\xD83D\xDE00\u00e9"), "a😀é");
    EXPECT_EQ(common::from_wide(common::to_wide("日本")), "日本");
}

TEST(UtfWindowsTest, FileMadeFromUtf8PathHasTheWideName) {
    // Had the path gone through the ANSI code page, the name on disk would differ.
    const test_support::TemporaryFolder temporary;
    const std::filesystem::path& folder = temporary.path();
    std::ofstream(folder / common::path_from_utf8("日本.txt")) << "x";

    const std::wstring expected = (folder / L"\u65e5\u672c.txt").native();
    EXPECT_NE(GetFileAttributesW(expected.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace common_test
