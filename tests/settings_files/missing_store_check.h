#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/error.h"
#include "settings_files/test_support.h"

namespace settings_files_test {

// A store whose format library the build lacks fails with the import failure wherever it is
// asked for, before anything is set or written: its format, its constructors, from_file and
// its load function, for a file that exists and for one that does not.
template <class Store, class LoadFunction>
void expect_every_way_to_the_store_fails(const std::string& extension, const std::string& document,
                                          const std::function<void()>& format, LoadFunction load,
                                          const std::string& message) {
    TemporaryFolder folder;
    const std::string existing = folder.file("existing." + extension);
    write_bytes(existing, document);
    const std::string missing = folder.file("missing." + extension);
    const Map defaults{{Value("a"), Value(0)}};

    const std::function<void()> attempts[] = {
        format,
        [] { Store store; },
        [&] { Store store(defaults, missing); },
        [&] { Store::from_file(existing); },
        [&] { Store::from_file(missing); },
        [&] { load(existing, defaults); },
        [&] { load(missing, defaults); },
    };
    for (const auto& attempt : attempts) {
        try {
            attempt();
            ADD_FAILURE() << "no failure";
        } catch (const common::ImportError& failure) {
            EXPECT_EQ(failure.what(), message);
        }
    }
    EXPECT_EQ(folder.entries(), Names{"existing." + extension});
}

}  // namespace settings_files_test
