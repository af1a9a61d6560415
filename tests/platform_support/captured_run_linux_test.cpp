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
    // The id a script wrote to the file; a missing or empty file fails the test, since every
    // check made on the answer would then pass for nothing.
    pid_t id_in(const std::string& name) const {
        pid_t id = 0;
        std::ifstream(temporary_.file(name)) >> id;
        EXPECT_GT(id, 0) << "no process id in " << name;
        return id;
    }

    const test_support::TemporaryFolder temporary_;
};

TEST_F(CapturedRunTest, AProgramStillRunningWhenItsTimeIsUpIsKilledWithItsChildrenAndReaped) {
    struct HungScript {
        std::string script;
        bool has_grandchild;
    };
    const HungScript hung_scripts[] = {
        {"exec sleep 10", false},
        // Its output closed, it only lingers.
        {"exec sleep 10 >&- 2>&-", false},
        // Its child holds the output open after it is gone.
        {"sleep 10 & echo $! > '" + file("grandchild") + "'; wait", true},
    };
    for (const HungScript& hung : hung_scripts) {
        SCOPED_TRACE(hung.script);
        const auto started = std::chrono::steady_clock::now();
        try {
            run_captured(shell(hung.script), 200ms);
            FAIL() << "the run ended";
        } catch (const CapturedRunTimeout& timeout) {
            EXPECT_STREQ(timeout.what(), "'/bin/sh' did not end within 200 ms");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
        EXPECT_FALSE(test_support::is_unreaped_child(id_in("pid")));
        if (hung.has_grandchild) {
            EXPECT_TRUE(test_support::ends_within(id_in("grandchild"), 1s));
        }
    }

    const CapturedRun quick = run_captured(shell("printf done; exit 3"), 5s);
    EXPECT_EQ(quick.exit_status, 3);
    EXPECT_EQ(quick.standard_output, "done");
}

TEST_F(CapturedRunTest, AProgramThatNeverPausesItsWritingIsStoppedAtItsTimeLimit) {
    // Once the time is up poll is asked with a timeout of 0. A wait that looked at the limit
    // only when nothing was ready would go on polling a writer that never pauses; counting
    // those polls tells it apart however busy the machine is. Past a hundred, the guard fails
    // the poll so that such a run still ends.
    int polls_after_the_limit = 0;
    const ScopedOutputPoll counting([&polls_after_the_limit](pollfd* fds, nfds_t count, int timeout_ms) {
        if (timeout_ms == 0 && ++polls_after_the_limit > 100) {
            errno = ECANCELED;
            return -1;
        }
        return ::poll(fds, count, timeout_ms);
    });
    struct Writers {
        std::string script;
        int count;
    };
    const Writers writer_scripts[] = {
        {"exec yes", 0},
        // Each writer notes its id before its first byte.
        {"for n in 1 2 3 4; do sh -c 'echo $$ > \"$0\"; exec yes' '" + file("writer") + "'$n & done; wait", 4},
    };
    for (const Writers& writers : writer_scripts) {
        SCOPED_TRACE(writers.script);
        polls_after_the_limit = 0;
        const auto started = std::chrono::steady_clock::now();
        try {
            run_captured(shell(writers.script), 300ms);
            FAIL() << "the run ended";
        } catch (const common::OSError& failure) {
            EXPECT_STREQ(failure.what(), "'/bin/sh' did not end within 300 ms");
        }
        EXPECT_EQ(polls_after_the_limit, 0);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_FALSE(test_support::is_unreaped_child(id_in("pid")));
        for (int n = 1; n <= writers.count; ++n) {
            EXPECT_TRUE(test_support::ends_within(id_in("writer" + std::to_string(n)), 1s)) << "writer " << n;
        }
    }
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
