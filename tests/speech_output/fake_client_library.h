#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "speech_output/client_library.h"

// For tests: the fake client libraries the build lays out beside the test program:
//   speech_output/lib/fake_client32.dll          (fake_identity() answers 32)
//   lib/speech_output/lib/fake_client64.dll      (answers 64)
//   lib/speech_output/lib/fake_client32.dll      (a copy of the 64 one: the first folder wins)
//   speech_output/lib/not_a_library.dll          (text)
namespace speech_output_test {

// A log file for what the fake libraries receive, emptied on creation. One per test, since
// CTest runs tests side by side.
class FakeClientLog {
public:
    FakeClientLog() : path_(std::filesystem::temp_directory_path() / log_name()) {
        std::filesystem::remove(path_);
    }
    ~FakeClientLog() { std::filesystem::remove(path_); }

    // Tells the library where to write.
    void attach(speech_output::ClientLibrary& library) const {
        library.call("fake_log_to", {path_.string()});
    }
    std::string lines() const {
        std::ostringstream text;
        text << std::ifstream(path_, std::ios::binary).rdbuf();
        return text.str();
    }

private:
    static std::string log_name() {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        return std::string("brenvik-fake-client-") + test->test_suite_name() + "." + test->name() + ".log";
    }

    std::filesystem::path path_;
};

}  // namespace speech_output_test
