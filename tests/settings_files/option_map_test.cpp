/*
 * Fills one map with 5000 distinct names, overwrites some, then checks order, lookup and size
 * against values recomputed from each index.
 */
#include "settings_files/option_map.h"

#include <gtest/gtest.h>

#include <string>

#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

// Enough names to make the table grow many times; every third is set again later.
TEST(OptionMapTest, NamesKeepTheirFirstPlaceAndTheirLastValueThroughGrowth) {
    OptionMap options;
    const int count = 5000;
    for (int i = 0; i < count; ++i) {
        options.set("option_" + std::to_string(i), Value(i));
    }
    for (int i = 0; i < count; i += 3) {
        options.set("option_" + std::to_string(i), Value("again"));
    }
    options.set("", Value("empty name"));
    // Setting an existing name again must not add an entry, so only the empty name raises the
    // count, to 5001.
    ASSERT_EQ(options.size(), static_cast<std::size_t>(count + 1));

    int place = 0;
    for (const auto& [name, value] : options) {
        // The empty name went in last, so it must come at place 5000, where the numbered pattern
        // no longer applies.
        if (place == count) {
            EXPECT_EQ(name, "");
            break;
        }
        EXPECT_EQ(name, "option_" + std::to_string(place));
        EXPECT_EQ(value, place % 3 == 0 ? Value("again") : Value(place));
        ++place;
    }
    for (int i = 0; i < count; ++i) {
        const Value* found = options.find("option_" + std::to_string(i));
        // Stops the test before a null result is dereferenced below.
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(*found, i % 3 == 0 ? Value("again") : Value(i));
    }
    EXPECT_EQ(*options.find(""), Value("empty name"));
    // Near misses: bare prefix, one past the last index, different case, trailing space.
    for (const char* missing : {"option_", "option_5000", "Option_1", "option_1 "}) {
        EXPECT_EQ(options.find(missing), nullptr) << missing;
        EXPECT_FALSE(options.contains(missing)) << missing;
    }
    EXPECT_EQ(OptionMap().find("option_1"), nullptr);

    // Reserving room keeps what is there.
    options.reserve(100'000);
    // 4999 % 3 is 1, so this entry still holds its first value.
    EXPECT_EQ(*options.find("option_4999"), Value(4999));
    EXPECT_EQ(options.size(), static_cast<std::size_t>(count + 1));
}

}  // namespace
}  // namespace settings_files_test
