/*
 * Checks that loggers are shared by name and that what they log reaches both of its outlets. A
 * live LogCapture collects records of each level with the logger's name, while stderr gets the
 * bare text of warnings only. Captures may overlap, and may receive records from several threads
 * at once.
 */
#include "common/logging.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/captured_stream.h"

namespace common_test {
namespace {

using common::LogCapture;
using common::LogLevel;
using common::LogRecord;
using common::get_logger;

TEST(LoggingTest, SameNameGivesSameLogger) {
    common::Logger& hotkeys = get_logger("brenvik.hotkeys");
    // This name is put together at run time, so the lookup has to compare characters, not
    // pointers.
    EXPECT_EQ(&get_logger(std::string("brenvik.") + "hotkeys"), &hotkeys);
    EXPECT_NE(&get_logger("brenvik.speech"), &hotkeys);
    EXPECT_EQ(hotkeys.name(), "brenvik.hotkeys");
}

TEST(LoggingTest, CaptureReceivesEveryLevelWithLoggerName) {
    LogCapture capture;
    get_logger("brenvik.hotkeys").debug("Registered hotkey: %s", "ctrl+alt+b");
    // The warning goes to stderr as well as to the capture; catching it here keeps it out of the
    // test program's own output.
    test_support::CapturedStream captured_stderr(test_support::StandardStream::error);
    get_logger("brenvik.power").warning("Battery at %d%%", 5);
    captured_stderr.text();

    const std::vector<LogRecord> expected = {
        {"brenvik.hotkeys", LogLevel::debug, "Registered hotkey: ctrl+alt+b"},
        {"brenvik.power", LogLevel::warning, "Battery at 5%"},
    };
    EXPECT_EQ(capture.records(), expected);
    // Filtering by level leaves out the warning and returns message text without logger names.
    EXPECT_EQ(capture.messages(LogLevel::debug), std::vector<std::string>{"Registered hotkey: ctrl+alt+b"});

    capture.clear();
    EXPECT_TRUE(capture.records().empty());
}

TEST(LoggingTest, StderrGetsBareWarningsAndNoDebugLines) {
    test_support::CapturedStream captured_stderr(test_support::StandardStream::error);
    {
        LogCapture capture;  // a live capture must not divert warnings from stderr
        get_logger("brenvik.power").debug("polling every %d s", 30);
        get_logger("brenvik.power").warning("Charger %s", "unplugged");
    }
    // Logged with no capture alive, and still absent from stderr, so debug lines stay hidden with
    // or without one.
    get_logger("brenvik.power").debug("not shown");
    get_logger("brenvik.speech").warning("No speech engine");
    EXPECT_EQ(captured_stderr.text(), "Charger unplugged\nNo speech engine\n");
}

TEST(LoggingTest, OverlappingCapturesEachGetTheirOwnRecords) {
    auto& logger = get_logger("brenvik.test");
    LogCapture outer;
    logger.debug("one");
    {
        LogCapture inner;
        logger.debug("two");
        // The inner capture starts empty: "one" was logged before it existed. It does not take
        // "two" away from the outer capture either, as the last check shows.
        EXPECT_EQ(inner.messages(LogLevel::debug), std::vector<std::string>{"two"});
    }
    logger.debug("three");
    // The extra parentheses are needed because the commas inside the braces would otherwise split
    // the macro's arguments.
    EXPECT_EQ(outer.messages(LogLevel::debug), (std::vector<std::string>{"one", "two", "three"}));
}

TEST(LoggingTest, RecordsFromManyThreadsArriveWhole) {
    constexpr int thread_count = 4;
    constexpr int lines_per_thread = 250;
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        // Captures t by value, since the loop goes on changing it while the threads run.
        threads.emplace_back([t] {
            auto& logger = get_logger("brenvik.thread" + std::to_string(t));
            for (int i = 0; i < lines_per_thread; ++i) {
                logger.debug("thread %d line %d", t, i);
            }
        });
    }
    // Joining before the records are read ensures that all 4 * 250 = 1000 lines have been logged.
    for (std::thread& thread : threads) {
        thread.join();
    }

    const std::vector<LogRecord> records = capture.records();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(thread_count * lines_per_thread));
    // Holds the line number expected next from each thread. Threads may interleave freely, but a
    // lost, repeated or reordered line breaks the count for its own thread.
    std::vector<int> next_line(thread_count, 0);
    for (const LogRecord& record : records) {
        // Reads the thread number from the last character of the logger's name, which works only
        // while thread_count is at most 10. The two assertions below guard the vector index.
        const int t = record.logger.back() - '0';
        ASSERT_GE(t, 0);
        ASSERT_LT(t, thread_count);
        // Each thread's lines stay in its own order.
        EXPECT_EQ(record.message, "thread " + std::to_string(t) + " line " + std::to_string(next_line[t]++));
    }
}

}  // namespace
}  // namespace common_test
