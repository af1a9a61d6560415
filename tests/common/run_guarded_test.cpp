/*
 * Checks that run_guarded runs an action, returns true and stays silent when it succeeds, and
 * otherwise swallows whatever was thrown, returns false and writes one line to stderr with the
 * context and the failure's text. Each test captures stderr around the call to see that line.
 */
#include "common/run_guarded.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "common/error.h"
#include "support/captured_stream.h"

namespace common_test {
namespace {

TEST(RunGuardedTest, CleanActionRunsAndReportsNothing) {
    int runs = 0;
    test_support::CapturedStream captured_stderr(test_support::StandardStream::error);
    const bool ok = common::run_guarded("timer tick", [&] { ++runs; });
    EXPECT_EQ(captured_stderr.text(), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(runs, 1);
}

struct FailureCase {
    const char* context;
    std::function<void()> action;
    std::string expected_line;
};

TEST(RunGuardedTest, FailureBecomesOneLineOnStderr) {
    const FailureCase cases[] = {
        {"timer tick", [] { throw std::runtime_error("battery query failed"); },
         "Error in timer tick: battery query failed\n"},
        {"hot key ctrl+alt+b",
         [] {
             try {
                 throw std::out_of_range("no such voice");
             } catch (...) {
                 // current_exception() must be called inside the handler, where it still refers to
                 // the out_of_range. The reported line then shows the inner text, "no such voice".
                 throw common::ValueError(common::wrap_cause, std::current_exception());
             }
         },
         "Error in hot key ctrl+alt+b: no such voice\n"},
        {"queued call", [] { throw 42; }, "Error in queued call: unknown error\n"},
    };
    for (const FailureCase& c : cases) {
        // A new capture for each case, so the comparison sees that case's line alone.
        test_support::CapturedStream captured_stderr(test_support::StandardStream::error);
        const bool ok = common::run_guarded(c.context, c.action);
        EXPECT_EQ(captured_stderr.text(), c.expected_line);
        EXPECT_FALSE(ok) << c.context;
    }
}

TEST(RunGuardedTest, EmptyActionIsAFailureToo) {
    test_support::CapturedStream captured_stderr(test_support::StandardStream::error);
    // Calling an empty std::function throws std::bad_function_call, whose text differs between
    // standard libraries, so only the prefix and the line ending are checked.
    const bool ok = common::run_guarded("startup", std::function<void()>());
    const std::string output = captured_stderr.text();
    EXPECT_FALSE(ok);
    EXPECT_EQ(output.rfind("Error in startup: ", 0), 0u) << output;
    // The first newline must be the last character. Empty output would also pass here, since npos
    // equals 0 - 1 in size_t, so the prefix check above is what rules it out.
    EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
}

}  // namespace
}  // namespace common_test
