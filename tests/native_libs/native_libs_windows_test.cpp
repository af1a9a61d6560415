/*
 * Checks the loader's Windows answers and errors. The first test reads the table of systems, then
 * poses as 32-bit Windows to compare the paths built under the current folder. The second asks for
 * two libraries that cannot load and looks at the exception's text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "native_libs/loader_fixture.h"

namespace native_libs_test {
namespace {

namespace fs = std::filesystem;

TEST_F(LoaderTest, WindowsEntryComesLastWithoutPrefixAndForStandardCall) {
    std::vector<std::string> systems;
    for (const auto& [name, types] : native_libs::TYPES()) {
        systems.push_back(name);
    }
    EXPECT_THAT(systems, testing::ElementsAre("Linux", "Darwin", "Windows"));
    EXPECT_EQ(native_libs::get_functype().convention(), native_libs::CallingConvention::standard_call);

    const common::ScopedPlatformOverride platform({"Windows", 32});
    // With 32 bits the first folder is chosen, so the answer lies in lib, not lib64.
    EXPECT_EQ(path_of(native_libs::find_library_path("dolapi", "lib", "lib64")),
              fs::current_path() / "lib" / "dolapi.dll");
    // The ending is added even to a name that has one: "libnvda.dll" becomes "libnvda.dll.dll".
    EXPECT_EQ(path_of(native_libs::find_library_path("libnvda.dll", "lib", "lib64")),
              fs::current_path() / "lib" / "libnvda.dll.dll");
}

TEST_F(LoaderTest, WindowsLoaderFailsWithTheSystemsReason) {
    const std::vector<std::pair<const char*, const char*>> failures = {{"absent", "[WinError 126] "},
                                                                       {"broken", "[WinError 193] "}};
    for (const auto& [name, reason] : failures) {
        try {
            native_libs::load_library(name, "lib32", "lib64");
            ADD_FAILURE() << name << " loaded";
        } catch (const common::OSError& error) {
            EXPECT_THAT(error.what(), testing::StartsWith(reason)) << name;
        }
    }
}

}  // namespace
}  // namespace native_libs_test
