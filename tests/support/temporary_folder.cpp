/*
 * Makes a folder for one test and removes it when the object ends. The constructor joins the
 * running test's name and a random number, clears whatever already has that name and creates the
 * folder.
 */
#include "support/temporary_folder.h"

#include <algorithm>
#include <random>
#include <system_error>

#include <gtest/gtest.h>

#include "common/utf.h"

namespace test_support {

namespace {

std::string current_test_name() {
    // Null outside a running test, hence the "none" below.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info == nullptr ? "none" : std::string(info->test_suite_name()) + "-" + info->name();
    // Parameterized tests have slashes in their names, which would make nested folders:
    // "Sizes/Copy-Works/0" becomes "Sizes-Copy-Works-0".
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
    // Builds of several presets may run the same test at once.
    std::random_device random;
    const std::string leaf = "brenvik-test-" + current_test_name() + "-" + std::to_string(random());
    path_ = std::filesystem::temp_directory_path() / leaf;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
    // With an error code the removal reports failure without throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryFolder::file(const std::string& name) const {
    return common::path_to_utf8(path_ / common::path_from_utf8(name));
}

std::vector<std::string> TemporaryFolder::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(common::path_to_utf8(entry.path().filename()));
    }
    // Directory iteration has no set order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace test_support
