/*
 * Checks the TOML store on real files, each test in a temporary folder of its own. Stores are
 * built from data or from a file, then loaded, changed and saved, and both the bytes on disk and
 * the data in memory are compared. Much of it is about failures: what a refused load or save
 * leaves unchanged in the store and in its file. The class-level reader from_file() and the
 * function load_toml_settings() differ on a missing file, which the first reports and the second
 * answers with defaults.
 */
#include "settings_files/toml_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/error.h"
#include "settings_files/test_support.h"
#include "settings_files/toml_format.h"

namespace settings_files_test {
namespace {

// Shows that the templated from_file() and load_toml_settings() build the class asked for. The
// inherited constructors let them create it with the same arguments as the base store.
class AppSettings final : public TOMLSettings {
public:
    using TOMLSettings::TOMLSettings;
    std::string_view class_name() const override { return "AppSettings"; }
};

class TomlSettingsTest : public testing::Test {
protected:
    // Has to stay above path_, whose initializer uses it: members are initialized in the order of
    // their declaration. The file that path_ names does not exist until a test writes it.
    TemporaryFolder folder_;
    std::string path_ = folder_.file("settings.toml");
};

TEST_F(TomlSettingsTest, ASavedStoreReadsBackWithEveryKindInItsOrder) {
    // The one table and the list of tables come last, so writing plain values ahead of sections
    // leaves the order unchanged and the exact comparison after reading can hold.
    const Map data = map_of({
                                {Value("zoom"), Value(1.25)},
                                {Value("name"), Value("caf\u00e9 \u2603 \"bar\"")},
                                {Value("count"), Value(-3)},
                                {Value("on"), Value(true)},
                                {Value("day"), Value(Date{2024, 1, 5})},
                                {Value("at"), Value(DateTime{Date{2024, 1, 5}, 10, 0, 0, 5, 60})},
                                {Value("keys"), list_of({Value("shift+win+c"), Value("ctrl+alt+b")})},
                                {Value("window"), map_of({{Value("y"), Value(2)}, {Value("x"), Value(1)}})},
                                {Value("profiles"), list_of({map_of({{Value("id"), Value(1)}})})},
                            })
                         .as_map();
    TOMLSettings store(data, path_);
    store.save();
    const std::string bytes = read_bytes(path_);
    // The bytes before the first "name" are the whole first line, which pins both the first key
    // and the line end used on disk.
    EXPECT_EQ(bytes.substr(0, bytes.find("name")), native_lines("zoom = 1.25\n"));

    const TOMLSettings read = TOMLSettings::from_file(path_);
    EXPECT_EQ(shown(Value(read.data)), shown(Value(data)));
    EXPECT_EQ(read.filename, path_);
    EXPECT_EQ(folder_.entries(), Names{"settings.toml"}) << "no backup left behind";
}

// A time of day read from the file is written back as one, never as quoted text, with the
// fraction it was read with (toml++ reads nanoseconds; the microseconds are kept).
TEST_F(TomlSettingsTest, TimesOfDayReadFromTheFileAreWrittenBackAsTimes) {
    write_bytes(path_,
                "alarm = 07:32:00\n"
                "precise = 07:32:00.999999\n"
                "finer = 23:59:59.123456789\n"
                "shifts = [06:00:00, { at = 18:30:00.5 }]\n"
                "[quiet]\n"
                "from = 22:00:00\n");
    TOMLSettings store = TOMLSettings::from_file(path_);
    // Seconds of zero are left out of the shown text, as are microseconds of zero.
    EXPECT_EQ(shown(store["alarm"]), "time datetime.time(7, 32)");
    EXPECT_EQ(shown(store["finer"]), "time datetime.time(23, 59, 59, 123456)");
    // Fractions come back as six digits or not at all: .5 is written as .500000, and .123456789
    // has been cut to .123456.
    const std::string times =
        "alarm = 07:32:00\n"
        "precise = 07:32:00.999999\n"
        "finer = 23:59:59.123456\n"
        "shifts = [06:00:00, { at = 18:30:00.500000 }]\n";
    const std::string quiet = "\n[quiet]\nfrom = 22:00:00\n";
    store.save();
    EXPECT_EQ(read_bytes(path_), native_lines(times + quiet));

    store.setsave("volume", Value(3));
    // The new key goes above the [quiet] header although that table was there first; below it,
    // volume would be read as part of quiet.
    EXPECT_EQ(read_bytes(path_), native_lines(times + "volume = 3\n" + quiet));
    // Compared with == and not as shown texts, because the file's key order can differ from the
    // order in memory.
    EXPECT_TRUE(Value(TOMLSettings::from_file(path_).data) == Value(store.data));
}

TEST_F(TomlSettingsTest, LoadReadsTheNamedFileKeepsItsNameAndKeepsKeysTheFileLacks) {
    const std::string other = folder_.file("other.toml");
    write_bytes(other, "b = 2\r\n[t]\r\nc = 'x'\r\n");
    TOMLSettings store(Map{{Value("a"), Value(1)}, {Value("b"), Value(0)}}, path_);
    store.load(other);
    // A load from another file also changes the store's own name, so a later save without a name
    // would no longer go to path_.
    EXPECT_EQ(store.filename, other);
    EXPECT_EQ(shown(Value(store.data)),
              shown(map_of(
                  {{Value("a"), Value(1)}, {Value("b"), Value(2)}, {Value("t"), map_of({{Value("c"), Value("x")}})}})));
}

// The store passes "_dict" itself: given again, the load fails before anything changes.
TEST_F(TomlSettingsTest, AReaderOptionRepeatingTheStoresOwnFailsBeforeAnythingChanges) {
    write_bytes(path_, "a = 1\n");
    TOMLSettings store(Map{{Value("kept"), Value(true)}}, path_, MappingType::plain(),
                       FormatOptions{{"_dict", MappingType::plain()}});
    const std::string other = folder_.file("other.toml");
    write_bytes(other, "b = 2\n");
    const auto failure = failure_of([&] { store.load(other, {{"_dict", MappingType::plain()}}); });
    EXPECT_EQ(failure_chain(failure), Names{"TypeError"});
    // The name is checked because a successful load(other) would have replaced it, as would the
    // data and the kept options.
    EXPECT_EQ(store.filename, path_);
    EXPECT_EQ(store.load_kwargs.size(), 1u);
    EXPECT_EQ(shown(Value(store.data)), shown(map_of({{Value("kept"), Value(true)}})));

    // A "_dict" kept in load_kwargs is replaced by the store's own on every load.
    store.load();
    EXPECT_EQ(shown(Value(store.data)), shown(map_of({{Value("kept"), Value(true)}, {Value("a"), Value(1)}})));
}

TEST_F(TomlSettingsTest, TheMappingTypeDecidesWhetherLoadsSucceed) {
    write_bytes(path_, "[t]\na = 1\n");
    TOMLSettings derived(Map(), path_, MappingType::derived("OrderedDict"));
    derived.load();
    EXPECT_EQ(shown(Value(derived.data)), shown(map_of({{Value("t"), map_of({{Value("a"), Value(1)}})}})));

    TOMLSettings not_mapping(Map{{Value("kept"), Value(1)}}, path_, MappingType::not_mapping("list"));
    // The second attempt shows that a failed load leaves nothing behind that would let the next
    // one through or change its message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto failure = failure_of([&] { not_mapping.load(); });
        EXPECT_EQ(failure_chain(failure), Names{"TypeError"});
        EXPECT_EQ(failure_text(failure), "Data was replaced with non dict type, got: list");
    }
    EXPECT_EQ(shown(Value(not_mapping.data)), shown(map_of({{Value("kept"), Value(1)}})));
}

TEST_F(TomlSettingsTest, FromFileBuildsTheClassItIsCalledFor) {
    write_bytes(path_, "a = 1\n");
    const AppSettings store = TOMLSettings::from_file<AppSettings>(path_, MappingType::derived("Ordered"));
    EXPECT_EQ(store.class_name(), "AppSettings");
    EXPECT_EQ(store._dict, MappingType::derived("Ordered"));
    EXPECT_EQ(store["a"], Value(1));

    // Unlike the loader tested below, from_file() has no defaults to fall back on, so a missing
    // file is a failure.
    const auto missing = failure_of([&] { TOMLSettings::from_file(folder_.file("missing.toml")); });
    EXPECT_EQ(failure_chain(missing), Names{"FileNotFoundError"});
    write_bytes(path_, "a = \n");
    EXPECT_THROW(TOMLSettings::from_file(path_), settings_files::TOMLDecodeError);
}

TEST_F(TomlSettingsTest, TheLoaderFallsBackToDefaultsOnlyForAMissingFile) {
    const Map defaults{{Value("a"), Value(0)}, {Value("z"), Value("default")}};

    // With no file there is nothing to parse, so even a mapping type that makes real loads fail is
    // accepted and just kept in _dict.
    const AppSettings fresh =
        settings_files::load_toml_settings<AppSettings>(path_, defaults, MappingType::not_mapping("list"));
    EXPECT_EQ(shown(Value(fresh.data)), shown(Value(defaults)));
    EXPECT_EQ(fresh.filename, path_);
    EXPECT_TRUE(fresh.load_kwargs.empty()) << "the loader's _dict is the store's own, not a kept reader option";
    EXPECT_EQ(fresh._dict, MappingType::not_mapping("list"));
    // Falling back to defaults does not create the file; that waits for a save.
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "settings.toml"));

    write_bytes(path_, "b = 2\na = 1\n");
    // Keys from the file come first and in its order, and its a = 1 wins over the default 0. z,
    // which the file lacks, is added at the end.
    const TOMLSettings existing = settings_files::load_toml_settings(path_, defaults);
    EXPECT_EQ(shown(Value(existing.data)),
              shown(map_of({{Value("b"), Value(2)}, {Value("a"), Value(1)}, {Value("z"), Value("default")}})));
    EXPECT_EQ(existing.defaults.size(), 2u);

    // A damaged file must not be taken for a missing one, since a later save of the defaults would
    // overwrite what the user had. The file is still damaged for the repeated "_dict" check, so
    // that TypeError has to come before any parsing.
    write_bytes(path_, "b = [\n");
    EXPECT_THROW(settings_files::load_toml_settings(path_, defaults), settings_files::TOMLDecodeError);
    EXPECT_THROW(settings_files::load_toml_settings(path_, defaults, MappingType::plain(),
                                                    FormatOptions{{"_dict", MappingType::plain()}}),
                 common::TypeError);
}

TEST_F(TomlSettingsTest, AFailedSetsaveKeepsTheOldFileAndTheKeyInMemory) {
    TOMLSettings store(Map{{Value("a"), Value(1)}}, path_);
    store.save();
    const std::string saved = read_bytes(path_);

    // setsave() sets the key first and saves afterwards, so a value TOML cannot hold stays in
    // memory while the file keeps its old bytes.
    const auto null_value = failure_of([&] { store.setsave("b", Value()); });
    EXPECT_EQ(failure_chain(null_value), Names{"TypeError"});
    EXPECT_EQ(failure_text(null_value), "TOML has no null value: b cannot be written");
    EXPECT_EQ(read_bytes(path_), saved);
    EXPECT_EQ(folder_.entries(), Names{"settings.toml"});
    EXPECT_TRUE(store.contains("b"));

    // The TOML writer takes no options, so giving one is a TypeError. In setsave() that is noticed
    // before the key is set, unlike a failure that comes from the value.
    const auto with_option = failure_of([&] { store.save(std::nullopt, {{"sort_keys", Value(true)}}); });
    EXPECT_EQ(failure_chain(with_option), Names{"TypeError"});
    EXPECT_EQ(failure_chain(failure_of([&] {
                  store.setsave("c", Value(3), std::nullopt, {{"x", Value(1)}});
              })),
              Names{"TypeError"});
    EXPECT_FALSE(store.contains("c")) << "refused before the key is set";

    // Without a file name the save cannot start, but by then the key has been set, as with the
    // null value above.
    TOMLSettings unnamed;
    const auto no_name = failure_of([&] { unnamed.setsave("k", Value(1)); });
    EXPECT_EQ(failure_text(no_name), "`filename` must be set.");
    EXPECT_TRUE(unnamed.contains("k"));
}

TEST_F(TomlSettingsTest, AddFileMergesATomlFile) {
    write_bytes(path_, "b = 2\n");
    // This store has no file name, and merging needs none: b takes the file's value in its old
    // position and a stays.
    TOMLSettings store(Map{{Value("a"), Value(1)}, {Value("b"), Value(0)}});
    store.add_file(path_);
    EXPECT_EQ(shown(Value(store.data)), shown(map_of({{Value("a"), Value(1)}, {Value("b"), Value(2)}})));
}

}  // namespace
}  // namespace settings_files_test
