#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native_libs/loader_fixture.h"

namespace native_libs_test {
namespace {

TEST_F(LoaderTest, LinuxKnowsOnlyTheTwoPosixSystems) {
    std::vector<std::string> systems;
    for (const auto& [name, types] : native_libs::TYPES()) {
        systems.push_back(name);
    }
    EXPECT_THAT(systems, testing::ElementsAre("Linux", "Darwin"));

    const common::ScopedPlatformOverride platform({"Windows", 32});
    EXPECT_THROW(native_libs::find_library_path("dolapi"), common::KeyError);
}

TEST_F(LoaderTest, LinuxLoaderFailsWithTheDynamicLoadersReason) {
    const std::string path = native_libs::find_library_path("absent", "lib32", "lib64");
    try {
        native_libs::load_library("absent", "lib32", "lib64");
        FAIL() << "no failure";
    } catch (const common::OSError& error) {
        EXPECT_EQ(std::string(error.what()), path + ": cannot open shared object file: No such file or directory");
    }
}

}  // namespace
}  // namespace native_libs_test
