// The program the kill trials start: opens a store on a file and saves it over and over, a
// changing key each time, until it is killed. After its first save it creates the marker
// file, so the trial knows that saves are under way.
//   settings_save_loop <json|toml|yaml|line> <settings file> <marker file>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>

#include "saving_stores.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: settings_save_loop <json|toml|yaml|line> <settings file> <marker file>\n";
        return 2;
    }
    try {
        const auto setsave = settings_files_test::saving_stores::open_store(argv[1], argv[2]);
        for (std::int64_t count = 0;; ++count) {
            setsave("counter", settings_files::Value(count));
            if (count == 0) {
                std::ofstream(argv[3]) << "saving\n";
            }
        }
    } catch (const std::exception& failure) {
        std::cerr << "settings_save_loop: " << failure.what() << "\n";
        return 1;
    }
}
