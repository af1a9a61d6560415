#include "save_trials.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "common/utf.h"
#include "saving_stores.h"
#include "support/beside_test_program.h"
#include "support/child_process.h"

namespace settings_files_test::save_trials {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int document_keys = 2000;
constexpr int kills_per_store = 12;
// Starting a program under Wine takes a while: a slow machine ends a store's trials early,
// after one kill at least, so the four stores stay well inside the test's time limit.
constexpr auto time_per_store = 8s;
constexpr auto time_at_once = 2s;

std::string save_loop_program() {
    return test_support::beside_test_program(BRENVIK_SAVE_LOOP_NAME);
}

std::string key_name(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "key%04d", index);
    return name;
}

Map document() {
    Map data;
    for (int index = 0; index < document_keys; ++index) {
        data.set(Value(key_name(index)),
                 Value("a value long enough to make each save take a while " + key_name(index)));
    }
    return data;
}

// Every key of the document, with its value, in what a store of the kind reads from the file.
void expect_whole_document(const std::string& kind, const std::string& path, const std::string& when) {
    Map read;
    try {
        read = saving_stores::read_store(kind, path);
    } catch (const std::exception& failure) {
        FAIL() << "the file cannot be read " << when << ": " << failure.what();
    }
    const Map expected = document();
    for (const MapEntry& entry : expected) {
        const Value* value = read.find(entry.key);
        ASSERT_NE(value, nullptr) << entry.key.as_text() << " is lost " << when;
        ASSERT_EQ(*value, entry.value) << entry.key.as_text() << " " << when;
    }
}

// Waits until the save loop has saved once and made its marker file.
void wait_for_first_save(test_support::ChildProcess& loop, const std::string& marker) {
    const auto deadline = Clock::now() + 60s;
    while (!std::filesystem::exists(common::path_from_utf8(marker))) {
        ASSERT_FALSE(loop.ended()) << "the save loop ended by itself";
        ASSERT_LT(Clock::now(), deadline) << "the save loop never saved";
        std::this_thread::sleep_for(1ms);
    }
}

// Starts the save loop and kills it a random moment after its first save.
void kill_while_saving(const std::string& kind, const std::string& path, const std::string& marker,
                       std::mt19937& random) {
    test_support::ChildProcess loop(save_loop_program(), {kind, path, marker});
    ASSERT_NO_FATAL_FAILURE(wait_for_first_save(loop, marker));
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
    loop.kill();
    std::filesystem::remove(common::path_from_utf8(marker));
}

// The program started again: its loader's defaults, then one save, which leaves every key in
// the file and nothing else in the folder: no backup, no temporary file.
void expect_restart_keeps_all(const std::string& kind, const TemporaryFolder& folder, const std::string& path,
                              const std::string& when, const Value& restart) {
    saving_stores::open_store(kind, path)("restarted", restart);
    ASSERT_NO_FATAL_FAILURE(expect_whole_document(kind, path, when + " and a restart"));
    ASSERT_EQ(folder.entries(), Names{std::filesystem::path(common::path_from_utf8(path)).filename().string()}) << when;
}

}  // namespace

void run_kill_trials(const std::string& kind, const TemporaryFolder& folder, const std::string& path,
                     std::mt19937& random) {
    const std::string marker = folder.file("saving");
    saving_stores::create_store(kind, path, document());
    const auto end = Clock::now() + time_per_store;
    for (int kill = 1; kill <= kills_per_store && Clock::now() < end; ++kill) {
        const std::string when = "after kill " + std::to_string(kill);
        ASSERT_NO_FATAL_FAILURE(kill_while_saving(kind, path, marker, random));
        ASSERT_NO_FATAL_FAILURE(expect_whole_document(kind, path, when));
        ASSERT_NO_FATAL_FAILURE(expect_restart_keeps_all(kind, folder, path, when, Value(kill)));
    }
}

void run_two_loops_at_once(const std::string& kind, const TemporaryFolder& folder, const std::string& path) {
    const std::string first_marker = folder.file("first saved");
    const std::string second_marker = folder.file("second saved");
    saving_stores::create_store(kind, path, document());
    test_support::ChildProcess first(save_loop_program(), {kind, path, first_marker});
    test_support::ChildProcess second(save_loop_program(), {kind, path, second_marker});
    ASSERT_NO_FATAL_FAILURE(wait_for_first_save(first, first_marker));
    ASSERT_NO_FATAL_FAILURE(wait_for_first_save(second, second_marker));
    const auto end = Clock::now() + time_at_once;
    while (Clock::now() < end) {
        // A save loop ends by itself only when a save failed.
        ASSERT_FALSE(first.ended()) << "a save of the first loop failed";
        ASSERT_FALSE(second.ended()) << "a save of the second loop failed";
        std::this_thread::sleep_for(10ms);
    }
    first.kill();
    second.kill();
    std::filesystem::remove(common::path_from_utf8(first_marker));
    std::filesystem::remove(common::path_from_utf8(second_marker));
    ASSERT_NO_FATAL_FAILURE(expect_whole_document(kind, path, "after two loops saved at once"));
    ASSERT_NO_FATAL_FAILURE(expect_restart_keeps_all(kind, folder, path, "after two loops saved at once", Value(0)));
}

}  // namespace settings_files_test::save_trials
