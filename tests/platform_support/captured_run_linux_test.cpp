#include "platform_support/captured_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "common/error.h"
#include "support/process_state_linux.h"
#include "support/temporary_folder.h"

namespace platform_support_test {
namespace {

using namespace std::chrono_literals;
using platform_support::CapturedRun;
using platform_support::CapturedRunTimeout;
using platform_support::run_captured;
using platform_support::ScopedOutputPoll;
using testing::HasSubstr;

// Shell scripts that first write their process id to the file "pid"; a script may note the
// ids of its own children in other files.
class CapturedRunTest : public testing::Test {
protected:
    std::vector<std::string> shell(const std::string& script) const {
        return {"/bin/sh", "-c", "echo $$ > '" + temporary_.file("pid") + "'; " + script};
    }
    std::string file(const std::string& name) const { return temporary_.file(name); }
    pid_t id_in(const std::string& name) const {
        pid_t id = 0;
        std::ifstream(temporary_.file(name)) >> id;
        return id;
    }

    const test_support::TemporaryFolder temporary_;
};

TEST_F(CapturedRunTest, AProgramStillRunningWhenItsTimeIsUpIsKilledWithItsChildrenAndReaped) {
    const std::string hung_scripts[] = {
        "exec sleep 10",
        // Its output closed, it only lingers.
        "exec sleep 10 >&- 2>&-",
        // Its child holds the output open after it is gone.
        "sleep 10 & echo $! > '" + file("grandchild") + "'; wait",
    };
    for (const std::string& script : hung_scripts) {
        SCOPED_TRACE(script);
        const auto started = std::chrono::steady_clock::now();
        try {
            run_captured(shell(script), 200ms);
            FAIL() << "the run ended";
        } catch (const CapturedRunTimeout& timeout) {
            EXPECT_STREQ(timeout.what(), "'/bin/sh' did not end within 200 ms");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
        EXPECT_FALSE(test_support::is_unreaped_child(id_in("pid")));
        if (const pid_t grandchild = id_in("grandchild")) {
            EXPECT_TRUE(test_support::ends_within(grandchild, 1s));
        }
    }

    const CapturedRun quick = run_captured(shell("printf done; exit 3"), 5s);
    EXPECT_EQ(quick.exit_status, 3);
    EXPECT_EQ(quick.standard_output, "done");
}

TEST_F(CapturedRunTest, WhenItsOutputCannotBeReadTheProgramIsStillReaped) {
    // Fails once the program has written something, as a broken descriptor would.
    const ScopedOutputPoll failing([](pollfd* fds, nfds_t count, int timeout_ms) {
        ::poll(fds, count, timeout_ms);
        errno = EIO;
        return -1;
    });
    const auto started = std::chrono::steady_clock::now();
    try {
        run_captured(shell("echo started; exec sleep 10"));
        FAIL() << "the run ended";
    } catch (const common::OSError& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("[Errno 5] Input/output error: poll"));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_FALSE(test_support::is_unreaped_child(id_in("pid")));
}

}  // namespace
}  // namespace platform_support_test
