// A time of day through the JSON, TOML and YAML stores. TOML writes it as a local time that
// reads back as itself; JSON hands it to the encoder, as it does a date; YAML has no time
// of day and refuses it. A refusal keeps the old file and the key in memory.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "settings_files/json_settings.h"
#include "settings_files/test_support.h"
#include "settings_files/toml_settings.h"
#include "settings_files/yaml_settings.h"

namespace settings_files_test {
namespace {

// Writes a time of day as its text, and refuses everything else as the standard encoder does.
class TimeAsTextEncoder final : public JSONEncoder {
public:
    Value default_value(const Value& value) const override {
        return value.is(Kind::time_of_day) ? Value(value.str()) : JSONEncoder::default_value(value);
    }
};

struct TimeOfDayCase {
    const char* file_name;
    std::function<std::unique_ptr<SettingsBase>(const std::string& path)> make_store;
    // After the setsave: the file and what a fresh store reads from it, or the failure.
    std::string saved;
    Value read_back;
    Chain failure;
    std::string message;
};

TEST(TimeOfDayStoresTest, EachStoreWritesATimeOfDayAsItWritesADateOrRefusesIt) {
    const Value alarm(TimeOfDay{7, 32, 0, 999999});
    const Map old_data{{Value("a"), Value(1)}};
    using StorePointer = std::unique_ptr<SettingsBase>;
    const auto toml = [&](const std::string& path) -> StorePointer {
        return std::make_unique<TOMLSettings>(old_data, path);
    };
    const auto json = [&](const std::string& path) -> StorePointer {
        return std::make_unique<JSONSettings>(old_data, path);
    };
    const auto json_encoding_times = [&](const std::string& path) -> StorePointer {
        return std::make_unique<JSONSettings>(old_data, path, std::make_shared<TimeAsTextEncoder>());
    };
    const auto yaml = [&](const std::string& path) -> StorePointer {
        return std::make_unique<YAMLSettings>(old_data, path);
    };
    const TimeOfDayCase cases[] = {
        {"s.toml", toml, "a = 1\nalarm = 07:32:00.999999\n", alarm, {}, ""},
        {"s.json", json, "", Value(), Chain{"TypeError"}, "Object of type time is not JSON serializable"},
        {"s.json",
         json_encoding_times,
         "{\n    \"a\": 1,\n    \"alarm\": \"07:32:00.999999\"\n}",
         Value("07:32:00.999999"),
         {},
         ""},
        {"s.yaml", yaml, "", Value(), Chain{"ValueError"},
         "YAML has no time of day: datetime.time(7, 32, 0, 999999) cannot be written so that it reads back."},
    };
    for (const TimeOfDayCase& c : cases) {
        SCOPED_TRACE(c.saved.empty() ? c.message : c.saved);
        TemporaryFolder folder;
        const std::string path = folder.file(c.file_name);
        const std::unique_ptr<SettingsBase> store = c.make_store(path);
        store->save();
        const std::string old_bytes = read_bytes(path);

        const std::exception_ptr failure = failure_of([&] { store->setsave("alarm", alarm); });
        EXPECT_EQ(shown((*store)["alarm"]), shown(alarm));
        EXPECT_EQ(folder.entries(), Names{c.file_name});
        if (!c.saved.empty()) {
            ASSERT_FALSE(failure) << failure_text(failure);
            EXPECT_EQ(read_bytes(path), native_lines(c.saved));
            EXPECT_EQ(shown(store->new_from_file(path, {})->get("alarm")), shown(c.read_back));
            continue;
        }
        EXPECT_EQ(failure_chain(failure), c.failure);
        EXPECT_EQ(failure_text(failure), c.message);
        EXPECT_EQ(read_bytes(path), old_bytes);
    }
}

}  // namespace
}  // namespace settings_files_test
