#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/platform_info.h"
#include "common/utf.h"
#include "native_libs/native_libs.h"
#include "platform_support/paths.h"

namespace native_libs_test {

// Starts each test in the folder that holds the test program, beside the bitness folders "lib32"
// and "lib64" of the fake library "fake_native" (each also holds "broken", a file that is no
// library), and leaves the loader's table and the working folder as it found them.
class LoaderTest : public testing::Test {
protected:
    void SetUp() override {
        // Built here at the latest, while the native system is reported.
        saved_types_ = native_libs::TYPES();
        saved_folder_ = std::filesystem::current_path();
        std::filesystem::current_path(program_folder());
    }

    void TearDown() override {
        native_libs::TYPES() = saved_types_;
        std::filesystem::current_path(saved_folder_);
    }

    static std::filesystem::path program_folder() {
        return common::path_from_utf8(platform_support::embedded_data_path());
    }

    static std::string native_system() { return common::native_platform().system; }

    static native_libs::LibraryTypes& entry(const std::string& system) {
        for (auto& [name, types] : native_libs::TYPES()) {
            if (name == system) {
                return types;
            }
        }
        throw std::runtime_error("no entry for " + system);
    }

    static std::filesystem::path path_of(const std::string& utf8) {
        return common::path_from_utf8(utf8);
    }

private:
    native_libs::TypesTable saved_types_;
    std::filesystem::path saved_folder_;
};

}  // namespace native_libs_test
