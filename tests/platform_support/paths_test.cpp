/*
 * Tests file name cleaning, the per-system user folders, folder creation and the program's own
 * location. Most cases pose as another system with ScopedPlatformOverride and redirect HOME, so
 * one machine can check the Linux, macOS, Windows and unknown branches. Windows folder questions
 * go to FakeShellFolders, whose counter also shows when the shell was not asked. The last two
 * tests use no override and look at the running test program and this source on disk.
 */
#include "platform_support/paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/platform_info.h"
#include "common/runtime_errors.h"
#include "common/utf.h"
#include "support/scoped_environment.h"
#include "support/temporary_folder.h"
#include "win_folders/folder_query.h"

namespace platform_support_test {
namespace {

namespace fs = std::filesystem;
using common::PlatformInfo;
using common::ScopedPlatformOverride;
using platform_support::safe_filename;
using test_support::ScopedEnvironment;

// Builds the expected text with the running system's own separator, so "/home/ann" and "Documents"
// join correctly wherever the test runs.
std::string joined(std::initializer_list<std::string> parts) {
    fs::path path;
    for (const std::string& part : parts) {
        path /= common::path_from_utf8(part);
    }
    return common::path_to_utf8(path);
}

// Answers every special folder as "C:\special<csidl>" and counts the questions.
struct FakeShellFolders {
    int questions = 0;
    // The lambda counts through this, so the object must stay where it was built while the query
    // is in force.
    win_folders::ScopedFolderQuery query{[this](int csidl, char16_t* buffer) {
        ++questions;
        // The number asked for becomes part of the path, so an expected "C:\special5" also proves
        // which folder was requested.
        const std::u16string path = common::utf8_to_utf16("C:\\special" + std::to_string(csidl));
        std::copy(path.begin(), path.end(), buffer);
        return 0;
    }};
};

// Unwanted characters are removed, not replaced, and spaces and dots are trimmed from both ends
// only: "  ..My (first) file.txt.. " keeps its inner spaces and dot. A name made of nothing but
// those ends up empty, and an invalid UTF-8 byte is skipped while its neighbours stay.
TEST(SafeFilenameTest, KeepsSafeCharactersLettersAndDigits) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"  ..My (first) file.txt.. ", "My (first) file.txt"},
        {"a/b\\c:d*e?f\"g<h>i|j,k;l\tm", "abcdefghijklm"},
        {"'-_.()[]{}!@#$%^&+=`~ x", "'-_.()[]{}!@#$%^&+=`~ x"},
        {"caf\xc3\xa9 x\xc2\xb2", "caf\xc3\xa9 x\xc2\xb2"},                // precomposed é, superscript two
        {"cafe\xcc\x81", "cafe"},                                          // combining acute dropped
        {"\xc2\xbd \xe2\x85\xa2 \xe6\x97\xa5\xe6\x9c\xac", "\xc2\xbd \xe2\x85\xa2 \xe6\x97\xa5\xe6\x9c\xac"},  // ½ Ⅲ 日本
        {"\xd9\xa3\xe0\xa5\xa8", "\xd9\xa3\xe0\xa5\xa8"},                  // Arabic-Indic and Devanagari digits
        {"no\xc2\xa0" "break\xe2\x80\x94" "dash", "nobreakdash"},           // no-break space, em dash
        {" . .. . ", ""},
        {"", ""},
        {"bad\xff" "byte", "badbyte"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.input);
        EXPECT_EQ(safe_filename(test_case.input), test_case.expected);
    }
}

TEST(PathsTest, SystemFlagsFollowThePlatformsNameExactly) {
    // The comparison is exact: "linux" in lower case sets none of the three flags, just like
    // "FreeBSD".
    const struct {
        const char* system;
        bool windows, mac, linux;
    } cases[] = {
        {"Windows", true, false, false}, {"Darwin", false, true, false}, {"Linux", false, false, true},
        {"linux", false, false, false},  {"FreeBSD", false, false, false},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.system);
        const ScopedPlatformOverride platform(PlatformInfo{test_case.system, 64});
        EXPECT_EQ(platform_support::plat(), test_case.system);
        EXPECT_EQ(platform_support::is_windows(), test_case.windows);
        EXPECT_EQ(platform_support::is_mac(), test_case.mac);
        EXPECT_EQ(platform_support::is_linux(), test_case.linux);
    }
}

TEST(PathsTest, UserFoldersPerSystem) {
    const ScopedEnvironment home("HOME", "/home/ann");
    FakeShellFolders shell;
    {
        const ScopedPlatformOverride platform(PlatformInfo{"Linux", 64});
        // On Linux the name gets a leading dot and its space becomes an underscore, but the tab
        // stays.
        EXPECT_EQ(platform_support::app_data_path("My App\tX"), joined({"/home/ann", ".My_App\tX"}));
        EXPECT_EQ(platform_support::documents_path(), "/home/ann");
        EXPECT_EQ(platform_support::get_applications_path(), std::nullopt);
    }
    {
        const ScopedPlatformOverride platform(PlatformInfo{"Darwin", 64});
        EXPECT_EQ(platform_support::app_data_path("My App"),
                  joined({"/home/ann", "Library", "Application Support", "My App"}));
        EXPECT_EQ(platform_support::documents_path(), joined({"/home/ann", "Documents"}));
        EXPECT_EQ(platform_support::get_applications_path(), "/Applications");
    }
    // Must stand before the Windows block, which does ask the shell; up to here the Linux and
    // macOS answers came from HOME or fixed paths.
    EXPECT_EQ(shell.questions, 0);
    {
        const ScopedPlatformOverride platform(PlatformInfo{"Windows", 32});
        // The folder part comes from the fake shell, as number 26, and the name keeps its space.
        EXPECT_EQ(platform_support::app_data_path("My App"), joined({"C:\\special26", "My App"}));
        EXPECT_EQ(platform_support::documents_path(), "C:\\special5");
        EXPECT_EQ(platform_support::get_applications_path(), "C:\\special38");
    }
    {
        // An unknown system still gets the home folder for documents, whereas the application data
        // path fails, as the next test checks.
        const ScopedPlatformOverride platform(PlatformInfo{"SunOS", 64});
        EXPECT_EQ(platform_support::documents_path(), "/home/ann");
        EXPECT_EQ(platform_support::get_applications_path(), std::nullopt);
    }
}

TEST(PathsTest, AppDataOnAnUnknownSystemFailsBeforeTouchingTheDisk) {
    const test_support::TemporaryFolder temporary;
    // Only named here, never created, so its absence at the end means something.
    const fs::path home = temporary.path() / "home";
    const ScopedEnvironment home_variable("HOME", common::path_to_utf8(home));
    const ScopedPlatformOverride platform(PlatformInfo{"SunOS", 64});
    // Both functions must share one signature to stand in this list. An exception of another type
    // would escape the catch and fail the test.
    for (auto operation : {platform_support::app_data_path, platform_support::prepare_app_data_path}) {
        try {
            operation("x");
            ADD_FAILURE() << "no failure";
        } catch (const common::RuntimeError& error) {
            EXPECT_STREQ(error.what(), "Unsupported platform");
        }
    }
    // Would fail if the preparing function had made the home folder before it noticed the system.
    EXPECT_FALSE(fs::exists(home));
}

TEST(PathsTest, EnsurePathCreatesOnlyWhatIsMissingAndAnswersItsArgument) {
    const test_support::TemporaryFolder temporary;
    const fs::path root = temporary.path();
    const fs::path previous = fs::current_path();
    // The relative paths below resolve against this folder. The current folder belongs to the
    // whole process, so it has to be put back for later tests.
    fs::current_path(root);

    EXPECT_EQ(platform_support::ensure_path("a/b/c"), "a/b/c");
    EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
    // An existing folder is accepted without an error, and the argument comes back as given, not
    // made absolute.
    EXPECT_EQ(platform_support::ensure_path("a/b"), "a/b");
    std::ofstream(root / "file").put('x');
    // An existing plain file is accepted too and left a file; only a path below it, as in
    // "file/below", cannot be created.
    EXPECT_EQ(platform_support::ensure_path("file"), "file");
    EXPECT_TRUE(fs::is_regular_file(root / "file"));
    EXPECT_THROW(platform_support::ensure_path("file/below"), common::OSError);

    // Leaves the temporary folder before it is removed. A failed EXPECT does not return, so this
    // line is still reached after one.
    fs::current_path(previous);
}

TEST(PathsTest, PrepareAppDataPathCreatesTheFolder) {
    const test_support::TemporaryFolder temporary;
    const fs::path home = temporary.path() / "home";
    const ScopedEnvironment home_variable("HOME", common::path_to_utf8(home));
    const ScopedPlatformOverride platform(PlatformInfo{"Linux", 64});
    // The home folder does not exist yet either, so both levels have to be created.
    const std::string folder = platform_support::prepare_app_data_path("Battery Watch");
    EXPECT_EQ(folder, common::path_to_utf8(home / ".Battery_Watch"));
    EXPECT_TRUE(fs::is_directory(home / ".Battery_Watch"));
}

TEST(PathsTest, PackagedProgramAnswersTheFolderThatHoldsIt) {
    // The test program counts as packaged but not as a one-file bundle, which is why the embedded
    // data, executable and application folders below all agree.
    EXPECT_TRUE(platform_support::is_frozen());
    EXPECT_FALSE(platform_support::is_one_file_bundle());
    const fs::path folder = common::path_from_utf8(platform_support::app_path());
    EXPECT_TRUE(folder.is_absolute());
    EXPECT_TRUE(fs::is_regular_file(folder / BRENVIK_TEST_PROGRAM_NAME)) << folder;
    EXPECT_EQ(platform_support::embedded_data_path(), platform_support::app_path());
    EXPECT_EQ(platform_support::executable_directory(), platform_support::app_path());
    EXPECT_EQ(common::path_from_utf8(platform_support::get_executable()).filename(), BRENVIK_TEST_PROGRAM_NAME);
}

TEST(PathsTest, ModulePathIsTheFolderOfTheCallersSource) {
    // The answer names the calling source, this one, rather than the source that implements the
    // function.
    EXPECT_EQ(platform_support::get_module(), __FILE__);
    const fs::path folder = common::path_from_utf8(platform_support::module_path());
    EXPECT_TRUE(folder.is_absolute());
    // Looks for the source on disk, so the test needs the source tree in place when it runs.
    EXPECT_TRUE(fs::is_regular_file(folder / "paths_test.cpp")) << folder;
}

}  // namespace
}  // namespace platform_support_test
