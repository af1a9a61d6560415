/*
 * Tests the folder getters, their errors and the reading of the buffer with the shell's answer
 * replaced. Each test installs a ScopedFolderQuery with a callback of its own, then checks the
 * returned text, the thrown message or the identifiers asked for. The query has to stay alive
 * while the getter runs, so it is held in a local variable.
 */
#include "win_folders/win_folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "win_folders/folder_query.h"

namespace win_folders_test {
namespace {

using win_folders::ScopedFolderQuery;
using win_folders::WinFoldersError;

// A shell that writes "C:\folder<csidl>" and records which identifiers it was asked for.
struct RecordingShell {
    // Grows by one with each query, so comparing it with a single element also proves that the
    // shell was asked just once.
    std::vector<int> asked;
    // Returned after the path has been written, so a failing result comes with a filled buffer and
    // must still be treated as a failure.
    std::int32_t result = 0;

    // The callback keeps `this`, so the shell must stay in place and outlive the returned query.
    // Callers declare the shell first, which destroys the query before it.
    ScopedFolderQuery install() {
        return ScopedFolderQuery([this](int csidl, char16_t* buffer) {
            asked.push_back(csidl);
            // Two digits, enough for 0 to 99: 5 gives "C:\folder05" and 48 gives "C:\folder48".
            const std::u16string path = u"C:\\folder" + std::u16string(1, u'0' + csidl / 10) +
                                        std::u16string(1, u'0' + csidl % 10);
            // No ending zero is copied; the path ends because the rest of the buffer is already
            // zero, which PathEndsAtTheFirstZeroOfTheBuffer checks at its last element.
            std::copy(path.begin(), path.end(), buffer);
            return result;
        });
    }
};

struct GetterCase {
    const char* name;
    std::string (*getter)();
    int csidl;
};

// The numbers are written out here, so a getter that asks for another one fails whatever constant
// it uses. get_personal and get_my_documents share 5.
TEST(WinFoldersTest, EachGetterAsksTheShellForItsOwnFolder) {
    const GetterCase cases[] = {
        {"get_local_appdata", win_folders::get_local_appdata, 28},
        {"get_appdata", win_folders::get_appdata, 26},
        {"get_desktop", win_folders::get_desktop, 0},
        {"get_programs", win_folders::get_programs, 2},
        {"get_admin_tools", win_folders::get_admin_tools, 48},
        {"get_common_admin_tools", win_folders::get_common_admin_tools, 47},
        {"get_common_appdata", win_folders::get_common_appdata, 35},
        {"get_common_documents", win_folders::get_common_documents, 46},
        {"get_cookies", win_folders::get_cookies, 33},
        {"get_history", win_folders::get_history, 34},
        {"get_internet_cache", win_folders::get_internet_cache, 32},
        {"get_my_pictures", win_folders::get_my_pictures, 39},
        {"get_personal", win_folders::get_personal, 5},
        {"get_my_documents", win_folders::get_my_documents, 5},
        {"get_program_files", win_folders::get_program_files, 38},
        {"get_program_files_common", win_folders::get_program_files_common, 43},
        {"get_system", win_folders::get_system, 37},
        {"get_windows", win_folders::get_windows, 36},
        {"get_favorites", win_folders::get_favorites, 6},
        {"get_startup", win_folders::get_startup, 7},
        {"get_recent", win_folders::get_recent, 8},
    };
    for (const GetterCase& getter_case : cases) {
        SCOPED_TRACE(getter_case.name);
        // A new shell for each case starts with an empty list of identifiers.
        RecordingShell shell;
        const auto installed = shell.install();
        const std::string expected = "C:\\folder" + std::string(1, '0' + getter_case.csidl / 10) +
                                     std::string(1, '0' + getter_case.csidl % 10);
        EXPECT_EQ(getter_case.getter(), expected);
        EXPECT_THAT(shell.asked, testing::ElementsAre(getter_case.csidl));
    }
}

// The positive 1 shows that the test for failure is "not zero", not "negative". 0x80070002 is
// 2147942402 unsigned; less 4294967296 that is the -2147024894 in the message.
TEST(WinFoldersTest, EveryResultButZeroFailsWithItsSignedNumber) {
    const struct {
        std::int32_t result;
        const char* message;
    } cases[] = {
        {1, "Failed to retrieve windows path: 1"},  // S_FALSE: the folder does not exist
        {static_cast<std::int32_t>(0x80070002u), "Failed to retrieve windows path: -2147024894"},
        {static_cast<std::int32_t>(0x80070057u), "Failed to retrieve windows path: -2147024809"},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.message);
        RecordingShell shell;
        shell.result = failure.result;
        const auto installed = shell.install();
        try {
            win_folders::get_appdata();
            // Reached only when nothing was thrown; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << "no failure";
        } catch (const WinFoldersError& error) {
            EXPECT_STREQ(error.what(), failure.message);
        }
    }
    EXPECT_EQ(win_folders::_err_unless_zero(0), 0);
}

TEST(WinFoldersTest, PathEndsAtTheFirstZeroOfTheBuffer) {
    const ScopedFolderQuery query([](int, char16_t* buffer) {
        const char16_t written[] = u"C:\\Users\\\u00e9mile\0left over";
        // Copies the text after the inner zero and the literal's own ending zero too, so "left
        // over" is in the buffer and must not reach the result.
        std::copy(std::begin(written), std::end(written), buffer);
        EXPECT_EQ(buffer[win_folders::max_path - 1], u'\0');  // zero-filled to the end
        return 0;
    });
    // The one UTF-16 unit U+00E9 becomes the two UTF-8 bytes c3 a9.
    EXPECT_EQ(win_folders::_get_path_buf(26), "C:\\Users\\\xc3\xa9mile");
}

}  // namespace
}  // namespace win_folders_test
