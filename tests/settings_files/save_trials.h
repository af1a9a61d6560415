#pragma once

#include <random>
#include <string>

#include "settings_files/test_support.h"

// Saves run in another program (settings_save_loop) that saves a 2,000-key document over and
// over until it is killed: killed at random moments, or run twice at once on one file. Each
// trial ends with the file checked and saved again as a program started anew would save it.
namespace settings_files_test::save_trials {

// Kills the save loop of a kind of store again and again while it saves the file at `path`,
// each time checking that the file holds the whole document, then starting the store anew and
// saving once. `folder` holds the file and nothing else; it must hold only the file again
// after each start. Ends after 12 kills or 8 s.
void run_kill_trials(const std::string& kind, const TemporaryFolder& folder, const std::string& path,
                     std::mt19937& random);

// Runs two save loops of a kind of store on the file at `path` at once for 2 s: neither may
// fail, and afterwards the file holds the whole document. `folder` as above.
void run_two_loops_at_once(const std::string& kind, const TemporaryFolder& folder, const std::string& path);

}  // namespace settings_files_test::save_trials
