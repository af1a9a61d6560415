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
using platform_support::run_captured;
using platform_support::ScopedOutputPoll;
using testing::HasSubstr;

// Shell scripts that first write their process id to the file "pid".
class CapturedRunTest : public testing::Test {
protected:
    std::vector<std::string> shell(const std::string& script) const {
        return {"/bin/sh", "-c", "echo $$ > '" + temporary_.file("pid") + "'; " + script};
    }
    pid_t id_in(const std::string& name) const {
        pid_t id = 0;
        std::ifstream(temporary_.file(name)) >> id;
        return id;
    }

    const test_support::TemporaryFolder temporary_;
};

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
