// Built with AddressSanitizer together with the component's own sources, so that a read past
// the shell's buffer stops the test instead of passing unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "win_folders/folder_query.h"
#include "win_folders/win_folders.h"

namespace win_folders_test {
namespace {

TEST(WinFoldersBounds, AnAnswerWithoutAZeroEndsWithTheBuffer) {
    const win_folders::ScopedFolderQuery query([](int, char16_t* buffer) {
        std::fill(buffer, buffer + win_folders::max_path, u'a');
        return 0;
    });
    EXPECT_EQ(win_folders::get_appdata(), std::string(win_folders::max_path, 'a'));
}

}  // namespace
}  // namespace win_folders_test
