// A save killed at any moment, as by a power cut or the task manager, leaves the settings
// whole: the file holds the old document or the new one, never a part of one, and a program
// started afterwards reads it and saves every key again. The saves run in a child program
// (settings_save_loop) that is killed at random moments while it saves a 2,000-key document.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "common/executable_path.h"
#include "common/utf.h"
#include "saving_stores.h"
#include "settings_files/test_support.h"
#include "support/child_process.h"

namespace settings_files_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int document_keys = 2000;
constexpr int kills_per_store = 12;
// Starting a program under Wine takes a while: a slow machine ends a store's trials early,
// after one kill at least, so the four stores stay well inside the test's time limit.
constexpr auto time_per_store = 8s;

std::string save_loop_program() {
    const std::filesystem::path own = common::path_from_utf8(common::executable_path());
    return common::path_to_utf8(own.parent_path() / BRENVIK_SAVE_LOOP_NAME);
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

// Starts the save loop and kills it a random moment after its first save.
void kill_while_saving(const std::string& kind, const std::string& path, const std::string& marker,
                       std::mt19937& random) {
    test_support::ChildProcess child(save_loop_program(), {kind, path, marker});
    const auto deadline = Clock::now() + 60s;
    while (!std::filesystem::exists(common::path_from_utf8(marker))) {
        ASSERT_FALSE(child.ended()) << "the save loop ended by itself";
        ASSERT_LT(Clock::now(), deadline) << "the save loop never saved";
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
    child.kill();
    std::filesystem::remove(common::path_from_utf8(marker));
}

// Kills the save loop of one kind of store again and again, each time checking the file and
// starting the store anew as a program would.
void run_trials(const std::string& kind, std::mt19937& random) {
    TemporaryFolder folder;
    const std::string path = folder.file(saving_stores::file_name(kind));
    const std::string marker = folder.file("saving");
    saving_stores::create_store(kind, path, document());
    const auto end = Clock::now() + time_per_store;
    for (int kill = 1; kill <= kills_per_store && Clock::now() < end; ++kill) {
        const std::string when = "after kill " + std::to_string(kill);
        ASSERT_NO_FATAL_FAILURE(kill_while_saving(kind, path, marker, random));
        ASSERT_NO_FATAL_FAILURE(expect_whole_document(kind, path, when));
        // The program started again: its loader's defaults, then one save.
        saving_stores::open_store(kind, path)("restarted", Value(kill));
        ASSERT_NO_FATAL_FAILURE(expect_whole_document(kind, path, when + " and a restart"));
        // A save that ends well leaves the file alone: no backup, no temporary file.
        ASSERT_EQ(folder.entries(), Names{saving_stores::file_name(kind)}) << when;
    }
}

TEST(KilledSaveTest, EveryKillLeavesAWholeFileThatTheNextStartSavesAgain) {
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    SCOPED_TRACE("random seed " + std::to_string(seed));
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        run_trials(kind, random);
    }
}

}  // namespace
}  // namespace settings_files_test
