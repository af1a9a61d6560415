#include "platform_support/paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/error.h"
#include "common/platform_info.h"
#include "platform_support/environment.h"
#include "support/scoped_environment.h"
#include "support/temporary_folder.h"

namespace platform_support_test {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnvironment;

// A folder on PATH holding stand-in openers that write their arguments, one a line, to a file.
class FakeOpeners : public testing::Test {
protected:
    void SetUp() override {
        for (const char* opener : {"xdg-open", "open"}) {
            const fs::path script = folder_ / opener;
            // $0 is the script's own path, so xdg-open records into xdg-open.args beside itself.
            // The quoted "$@" keeps an argument with spaces on one line.
            std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n";
            fs::permissions(script, fs::perms::owner_all);
        }
        path_.emplace("PATH", folder_.string() + ":" + platform_support::environment_variable("PATH").value_or(""));
    }
    void TearDown() override {
        path_.reset();
    }

    // The arguments one opener received, once it has written them.
    std::string arguments_of(const char* opener) {
        const fs::path record = folder_ / (std::string(opener) + ".args");
        // Waits at most 100 times 50 ms, about 5 s. If no record appears, the answer is an empty
        // string and the caller's comparison fails.
        for (int wait = 0; wait < 100 && !fs::exists(record); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The shell creates the record before the loop writes to it, so its existence alone does
        // not mean the arguments are in it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ostringstream text;
        text << std::ifstream(record).rdbuf();
        return text.str();
    }

    const test_support::TemporaryFolder temporary_;
    const fs::path folder_ = temporary_.path();
    std::optional<ScopedEnvironment> path_;
};

TEST_F(FakeOpeners, LinuxOpensWithXdgOpenAndOneUnshelledArgument) {
    // A shell would split this at the semicolon and expand $(id) and the backquotes; one unchanged
    // line in the record shows that none saw it.
    const std::string tricky = "/tmp/a file; touch injected $(id) `id` 'q'.txt";
    platform_support::start_file(tricky);
    EXPECT_EQ(arguments_of("xdg-open"), tricky + "\n");
    EXPECT_FALSE(fs::exists(folder_ / "open.args"));
}

TEST_F(FakeOpeners, MacOsOpensWithOpen) {
    const common::ScopedPlatformOverride platform(common::PlatformInfo{"Darwin", 64});
    platform_support::start_file("/tmp/report.pdf");
    EXPECT_EQ(arguments_of("open"), "/tmp/report.pdf\n");
}

TEST_F(FakeOpeners, MissingOpenerIsTheSystemsError) {
    const ScopedEnvironment empty_path("PATH", folder_.string() + "/none");
    EXPECT_THROW(platform_support::start_file("/tmp/x"), common::OSError);
}

TEST(HomeFolderTest, HomeVariableFirstThenTheAccount) {
    {
        // The trailing slash is dropped from the answer. The block ends this override before the
        // next one starts.
        const ScopedEnvironment home("HOME", "/srv/someone/");
        EXPECT_EQ(platform_support::home_folder(), "/srv/someone");
    }
    const ScopedEnvironment home("HOME", std::nullopt);
    EXPECT_EQ(platform_support::home_folder(), platform_support::account_home_folder());
    EXPECT_FALSE(platform_support::home_folder().empty());
}

// The packaged macOS rule, seen from a program that really runs from a folder of the test's
// making: the probe is copied there, and the rule must pass over the run time's launcher.
class MacOsBundleFolder : public testing::Test {
protected:

    // Runs the probe copied into the folder under `name`; answers the line it prints.
    std::string run_probe_as(const std::string& name) {
        const fs::path probe = folder_ / name;
        // copy_file throws if the target exists, so a name can be used once per test folder.
        fs::copy_file(MACOS_EXECUTABLE_PROBE, probe);
        std::string line;
        // The single quotes keep the path one word for the shell popen starts. If popen fails, the
        // line stays empty and matches neither test's expectation.
        if (FILE* output = ::popen(("'" + probe.string() + "'").c_str(), "r")) {
            char buffer[4096];
            while (std::fgets(buffer, sizeof buffer, output) != nullptr) {
                line += buffer;
            }
            EXPECT_EQ(::pclose(output), 0);
        }
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        return line;
    }

    const test_support::TemporaryFolder temporary_;
    const fs::path folder_ = temporary_.path();
};

TEST_F(MacOsBundleFolder, TheEntryBesideTheLauncherIsTheProgram) {
    // A plain file is enough: with "launcher" and "Resources" in the folder, the answer is the
    // path of "Resources".
    std::ofstream(folder_ / "Resources") << "x";
    EXPECT_EQ(run_probe_as("launcher"), (folder_ / "Resources").string());
}

TEST_F(MacOsBundleFolder, TheLauncherAloneIsAnIndexError) {
    // With the launcher passed over nothing is left to choose. The probe catches the error and
    // still exits with 0, which run_probe_as requires.
    EXPECT_EQ(run_probe_as("launcher"), "index error: list index out of range");
}

}  // namespace
}  // namespace platform_support_test
