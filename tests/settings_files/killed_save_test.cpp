// A save killed at any moment, as by a power cut or the task manager, leaves the settings
// whole: the file holds the old document or the new one, never a part of one, and a program
// started afterwards reads it and saves every key again. Two programs saving one file at once
// both succeed. The saves run in the save loop (save_trials.h).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "save_trials.h"
#include "saving_stores.h"

namespace settings_files_test {
namespace {

TEST(KilledSaveTest, EveryKillLeavesAWholeFileThatTheNextStartSavesAgain) {
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    SCOPED_TRACE("random seed " + std::to_string(seed));
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        TemporaryFolder folder;
        save_trials::run_kill_trials(kind, folder, folder.file(saving_stores::file_name(kind)), random);
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(ConcurrentSaveTest, TwoProgramsSavingOneFileAtOnceBothSucceed) {
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        TemporaryFolder folder;
        save_trials::run_two_loops_at_once(kind, folder, folder.file(saving_stores::file_name(kind)));
        if (HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace settings_files_test
