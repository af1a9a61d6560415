/*
 * Checks loader behaviour that depends on Linux: which systems the table holds, the dynamic
 * loader's error text, and a working folder deleted while in use. Finding a path needs a table
 * entry and, for relative folders, the working folder; loading then opens the resulting file. Each
 * test breaks one of these steps and expects that step's own error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "native_libs/loader_fixture.h"
#include "support/temporary_folder.h"

namespace native_libs_test {
namespace {

TEST_F(LoaderTest, LinuxKnowsOnlyTheTwoPosixSystems) {
    std::vector<std::string> systems;
    for (const auto& [name, types] : native_libs::TYPES()) {
        systems.push_back(name);
    }
    EXPECT_THAT(systems, testing::ElementsAre("Linux", "Darwin"));

    // The override changes the reported system but adds no table entry, so the lookup itself
    // fails.
    const common::ScopedPlatformOverride platform({"Windows", 32});
    EXPECT_THROW(native_libs::find_library_path("dolapi"), common::KeyError);
}

TEST_F(LoaderTest, LinuxLoaderFailsWithTheDynamicLoadersReason) {
    // The dynamic loader's message begins with the path it was given, so the same arguments are
    // resolved first to build the expected text.
    const std::string path = native_libs::find_library_path("absent", "lib32", "lib64");
    try {
        native_libs::load_library("absent", "lib32", "lib64");
        FAIL() << "no failure";
    } catch (const common::OSError& error) {
        EXPECT_EQ(std::string(error.what()), path + ": cannot open shared object file: No such file or directory");
    }
}

// Only here can the working folder be removed while in use; the fixture gives the old one back.
TEST_F(LoaderTest, AWorkingFolderThatIsGoneIsTheSystemsError) {
    const test_support::TemporaryFolder parent;
    const std::filesystem::path gone = parent.path() / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    // Linux lets an empty folder be removed while a process stands in it; asking for the working
    // folder then fails with ENOENT, number 2.
    std::filesystem::remove(gone);

    const std::vector<std::function<void()>> calls = {
        [] { native_libs::find_library_path("fake_native", "lib32", "lib64"); },
        [] { native_libs::load_library("fake_native"); },
    };
    for (const auto& call : calls) {
        try {
            call();
            // Unlike FAIL, this does not return from the test, so the second call is still
            // checked.
            ADD_FAILURE() << "no failure";
        } catch (const common::OSError& error) {
            EXPECT_EQ(std::string(error.what()), "[Errno 2] No such file or directory");
        }
    }
    // An absolute folder needs no working folder.
    const std::string elsewhere = parent.file("lib64");
    // The same folder is given for both bitnesses, so the result does not depend on the process.
    EXPECT_EQ(native_libs::find_library_path("x", elsewhere, elsewhere), elsewhere + "/libx.so");
}

}  // namespace
}  // namespace native_libs_test
