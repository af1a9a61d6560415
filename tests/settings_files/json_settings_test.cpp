/*
 * Runs JSON settings stores against real files in a temporary folder. The usual path is to build a
 * store from a map and a file name, save it, compare the bytes on disk, and read them back through
 * load(), from_file() or load_json_settings(). Two small coders carry dates through JSON and show
 * that a store uses its own encoder and decoder on both ways. Many tests then make an operation
 * fail and check what is left: the file, the backup, the file name, and the data in memory.
 */
#include "settings_files/json_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

// Inherits the constructors so that from_file() and load_json_settings() can build it from the
// same arguments as the base class. Its class name lets a test tell which class was built.
class AppSettings final : public JSONSettings {
public:
    using JSONSettings::JSONSettings;
    std::string_view class_name() const override { return "AppSettings"; }
};

// Dates travel as {"$date": "2024-01-05"}.
class DateEncoder final : public JSONEncoder {
public:
    Value default_value(const Value& value) const override {
        if (value.is(Kind::date)) {
            return map_of({{Value("$date"), Value(settings_files::date_text(value.as_date()))}});
        }
        return JSONEncoder::default_value(value);
    }
};

class DateDecoder final : public JSONDecoder {
public:
    Value object_value(Map object) const override {
        const Value* text = object.find(Value("$date"));
        // The object must have "$date" as its sole key. One that merely contains such a key among
        // others stays an ordinary map.
        if (object.size() == 1 && text != nullptr) {
            const std::string& date = text->as_text();
            // Cuts the text at fixed places: "2024-01-05" gives "2024" from 0, "01" from 5 and
            // "05" from 8, read as 2024, 1 and 5. The text belongs to the object, so it must be
            // used before the object is moved.
            return Value(
                Date{std::stoi(date.substr(0, 4)), std::stoi(date.substr(5, 2)), std::stoi(date.substr(8, 2))});
        }
        return JSONDecoder::object_value(std::move(object));
    }
};

class JsonSettingsTest : public testing::Test {
protected:
    // The folder must be declared before the path, as members are initialized in the order of
    // their declaration and the path is made from the folder. GoogleTest builds a new fixture for
    // each test, so no files carry over.
    TemporaryFolder folder_;
    std::string path_ = folder_.file("settings.json");
    JSONEncoderPtr date_encoder_ = std::make_shared<DateEncoder>();
    JSONDecoderPtr date_decoder_ = std::make_shared<DateDecoder>();
};

TEST_F(JsonSettingsTest, ASavedStoreReadsBackWithEveryKindInItsOrder) {
    const Map data = {
        {Value("zoom"), Value(1.25)},
        {Value("name"), Value("caf\u00e9 \"bar\"")},
        {Value("count"), Value(std::numeric_limits<std::int64_t>::min())},
        {Value("on"), Value(true)},
        {Value("none"), Value()},
        {Value("keys"), list_of({Value("shift+win+c"), tuple_of({Value(1), Value(2.0)})})},
        {Value("window"), map_of({{Value("y"), Value(2)}, {Value("x"), map_of({})}})},
    };
    JSONSettings store(data, path_);
    store.save();
    // The expected text goes through native_lines() because the file is compared byte by byte and
    // its line ends are those of the platform. No line end follows the last brace.
    EXPECT_EQ(read_bytes(path_), native_lines("{\n"
                                              "    \"zoom\": 1.25,\n"
                                              "    \"name\": \"caf\\u00e9 \\\"bar\\\"\",\n"
                                              "    \"count\": -9223372036854775808,\n"
                                              "    \"on\": true,\n"
                                              "    \"none\": null,\n"
                                              "    \"keys\": [\n"
                                              "        \"shift+win+c\",\n"
                                              "        [\n"
                                              "            1,\n"
                                              "            2.0\n"
                                              "        ]\n"
                                              "    ],\n"
                                              "    \"window\": {\n"
                                              "        \"y\": 2,\n"
                                              "        \"x\": {}\n"
                                              "    }\n"
                                              "}"));
    EXPECT_EQ(folder_.entries(), Names{"settings.json"}) << "no backup left behind";

    Map expected = data;
    // The inner tuple is written as an array and read back as a list, so the expected data differs
    // from the original there.
    expected.set(Value("keys"), list_of({Value("shift+win+c"), list_of({Value(1), Value(2.0)})}));
    const JSONSettings read = JSONSettings::from_file(path_);
    EXPECT_EQ(shown(Value(read.data)), shown(Value(expected)));
    EXPECT_EQ(read.filename, path_);
}

TEST_F(JsonSettingsTest, SortKeysOrdersOnlyTheSaveItIsGivenTo) {
    JSONSettings store(
        Map{{Value("b"), Value(1)}, {Value("a"), map_of({{Value("d"), Value(2)}, {Value("c"), Value(3)}})}}, path_);
    // Sorting reaches the inner map as well, but it affects the written text and not the store:
    // the next save, without the option, gives b before a again.
    store.save(std::nullopt, true);
    EXPECT_EQ(read_bytes(path_),
              native_lines("{\n    \"a\": {\n        \"c\": 3,\n        \"d\": 2\n    },\n    \"b\": 1\n}"));

    store.setsave("0", Value(0));
    EXPECT_EQ(
        read_bytes(path_),
        native_lines("{\n    \"b\": 1,\n    \"a\": {\n        \"d\": 2,\n        \"c\": 3\n    },\n    \"0\": 0\n}"));
    // The option may also come by name, and a number other than 0 counts as true.
    store.setsave("0", Value(1), std::nullopt, FormatOptions{{"sort_keys", Value(1)}});
    // Comparing just the start is enough to show the sorting: "0" was added last and would stand
    // at the end if the data order were kept.
    const std::string sorted_start = native_lines("{\n    \"0\": 1,\n    \"a\"");
    EXPECT_EQ(read_bytes(path_).substr(0, sorted_start.size()), sorted_start);
}

// Looks at the backup file while the store writes, from inside the writing.
class BackupWatcher final : public JSONEncoder {
public:
    explicit BackupWatcher(std::string backup) : backup_(std::move(backup)) {}
    mutable std::string seen;

    // The writer asks the encoder about values JSON cannot hold, so a date in the data is what
    // brings the control here in the middle of a save. The text returned lets the save run to its
    // end.
    Value default_value(const Value&) const override {
        seen = read_bytes(backup_);
        return Value("date");
    }

private:
    std::string backup_;
};

TEST_F(JsonSettingsTest, SetsaveRewritesTheWholeFileKeepingTheOldOneAsBackupMeanwhile) {
    // The backup has the name of the file with "~" added. The test keeps its own pointer to the
    // watcher, so it can look at what was seen after the save.
    const auto watcher = std::make_shared<BackupWatcher>(path_ + "~");
    JSONSettings store(Map{{Value("a"), Value(1)}}, path_, watcher);
    // This first save holds no date, so the watcher is not called. It only creates the file that
    // the next save has to back up.
    store.save();
    const std::string before = read_bytes(path_);
    store.setsave("day", Value(Date{2024, 1, 5}));
    // While the new text was being written, the backup held the old contents in full. After the
    // save it is gone again, as the folder listing below shows.
    EXPECT_EQ(watcher->seen, before);
    EXPECT_EQ(read_bytes(path_), native_lines("{\n    \"a\": 1,\n    \"day\": \"date\"\n}"));
    EXPECT_EQ(folder_.entries(), Names{"settings.json"});
}

// The store's own coders work on every save and load; a value JSON cannot hold leaves the
// file as it was and the key set in memory.
TEST_F(JsonSettingsTest, TheStoresEncoderAndDecoderCarryWhatJSONCannotHold) {
    const Map data = {{Value("day"), Value(Date{2024, 1, 5})}, {Value("days"), list_of({Value(Date{1999, 12, 31})})}};
    JSONSettings store(data, path_, date_encoder_, date_decoder_);
    store.save();
    EXPECT_NE(read_bytes(path_).find("\"$date\": \"2024-01-05\""), std::string::npos);

    // Reading needs the decoder alone, so the encoder is left null.
    const JSONSettings read = JSONSettings::from_file(path_, nullptr, date_decoder_);
    EXPECT_EQ(shown(Value(read.data)), shown(Value(data)));
    EXPECT_EQ(read.decoder, date_decoder_);

    // This store has no coders and writes over the same file, so the date set next is one it
    // cannot write.
    JSONSettings plain(Map{{Value("a"), Value(1)}}, path_);
    plain.save();
    const std::string saved = read_bytes(path_);
    const auto failure = failure_of([&] { plain.setsave("day", Value(Date{2024, 1, 5})); });
    EXPECT_EQ(failure_chain(failure), Names{"TypeError"});
    EXPECT_EQ(failure_text(failure), "Object of type date is not JSON serializable");
    EXPECT_EQ(read_bytes(path_), saved);
    EXPECT_EQ(folder_.entries(), Names{"settings.json"});
    // The key is set before the save is tried and is not taken back when the save fails. Memory
    // and file then differ until a later save succeeds.
    EXPECT_TRUE(plain.contains("day"));

    // The same holds for a value of a supported type that JSON has no text for: the file keeps its
    // last good contents.
    const auto nan = failure_of([&] { plain.setsave("day", Value(std::numeric_limits<double>::quiet_NaN())); });
    EXPECT_EQ(failure_text(nan), "Out of range float values are not JSON compliant: nan");
    EXPECT_EQ(read_bytes(path_), saved);
}

TEST_F(JsonSettingsTest, LoadReadsTheNamedFileKeepsItsNameAndKeepsKeysTheFileLacks) {
    const std::string other = folder_.file("other.json");
    // The line ends are written as CRLF on purpose: the reader must take them as white space on
    // every platform.
    write_bytes(other, "{\"b\": 2,\r\n \"c\": {\"d\": [1]}}\r\n");
    JSONSettings store(Map{{Value("a"), Value(1)}, {Value("b"), Value(0)}}, path_);
    store.load(other);
    // Loading a named file makes it the store's own file, so the load() without a name further
    // down reads other.json again.
    EXPECT_EQ(store.filename, other);
    EXPECT_EQ(shown(Value(store.data)), shown(map_of({{Value("a"), Value(1)},
                                                      {Value("b"), Value(2)},
                                                      {Value("c"), map_of({{Value("d"), list_of({Value(1)})}})}})));

    // An integer the store cannot hold is refused, not rounded; data stays.
    write_bytes(other, "{\"b\": 18446744073709551616}");
    const auto too_big = failure_of([&] { store.load(); });
    // The number is 2 to the power of 64, far above the largest signed 64-bit integer. It starts
    // after the six characters of {"b": and the space, hence char 6 and column 7.
    EXPECT_EQ(failure_text(too_big), "integer 18446744073709551616 does not fit in 64 bits: line 1 column 7 (char 6)");
    EXPECT_THROW(std::rethrow_exception(too_big), JSONDecodeError);
    EXPECT_EQ(store["b"], Value(2));
}

// The store passes "cls" itself: given again, the load fails before anything changes.
TEST_F(JsonSettingsTest, AReaderOptionRepeatingTheStoresOwnFailsBeforeAnythingChanges) {
    write_bytes(path_, "{\"a\": {\"$date\": \"2024-01-05\"}}");
    JSONSettings store(Map{{Value("kept"), Value(true)}}, path_, nullptr, date_decoder_);
    const std::string other = folder_.file("other.json");
    write_bytes(other, "{\"b\": 2}");
    // A null decoder is refused too: it is the presence of the name "cls" that clashes, not its
    // value.
    const auto failure = failure_of([&] { store.load(other, {{"cls", JSONDecoderPtr()}}); });
    EXPECT_EQ(failure_chain(failure), Names{"TypeError"});
    EXPECT_EQ(failure_text(failure), "JSONSettings.load() got multiple values for keyword argument 'cls'");
    EXPECT_EQ(store.filename, path_);
    EXPECT_TRUE(store.load_kwargs.empty());
    EXPECT_EQ(shown(Value(store.data)), shown(map_of({{Value("kept"), Value(true)}})));

    // The store still has its first file name and its decoder, so a plain load works and turns "a"
    // into a date.
    store.load();
    EXPECT_EQ(store["a"], Value(Date{2024, 1, 5}));
}

TEST_F(JsonSettingsTest, SaveTakesNoOptionButSortKeys) {
    JSONSettings store(Map{{Value("a"), Value(1)}}, path_);
    const std::pair<FormatOptions, std::string> refused[] = {
        {{{"indent", Value(2)}}, "JSONSettings.save() got an unexpected keyword argument 'indent'"},
        {{{"sort_keys", true}}, "JSONSettings.save() takes 'sort_keys' as a Value"},
    };
    for (const auto& [options, message] : refused) {
        // Before C++20 a lambda cannot capture a structured binding, so the options get an
        // ordinary reference for it to use.
        const FormatOptions& given = options;
        EXPECT_EQ(failure_text(failure_of([&] { store.save(std::nullopt, given); })), message);
    }
    // The options are checked before the key is set, so unlike a value that cannot be written, a
    // refused option leaves the data unchanged. The message names setsave(), the method that was
    // called, and not save().
    const auto setsave = failure_of([&] { store.setsave("b", Value(2), std::nullopt, {{"cls", Value()}}); });
    EXPECT_EQ(failure_text(setsave), "JSONSettings.setsave() got an unexpected keyword argument 'cls'");
    EXPECT_FALSE(store.contains("b")) << "refused before the key is set";
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "settings.json"));

    JSONSettings unnamed;
    // A missing file name is noticed at the save, after the key was set, so the key stays in
    // memory.
    const auto no_name = failure_of([&] { unnamed.setsave("k", Value(1)); });
    EXPECT_EQ(failure_text(no_name), "`filename` must be set.");
    EXPECT_TRUE(unnamed.contains("k"));
}

TEST_F(JsonSettingsTest, FromFileBuildsTheClassItIsCalledFor) {
    write_bytes(path_, "{\"a\": 1}");
    // The class is named as a template argument. The coders given here become members of the store
    // and are the very same objects, not copies.
    const AppSettings store = JSONSettings::from_file<AppSettings>(path_, date_encoder_, date_decoder_);
    EXPECT_EQ(store.class_name(), "AppSettings");
    EXPECT_EQ(store.encoder, date_encoder_);
    EXPECT_EQ(store.decoder, date_decoder_);
    EXPECT_EQ(store["a"], Value(1));

    // from_file() has no defaults to fall back on, so a missing file is an error here, unlike with
    // load_json_settings().
    const auto missing = failure_of([&] { JSONSettings::from_file(folder_.file("missing.json")); });
    EXPECT_EQ(failure_chain(missing), Names{"FileNotFoundError"});
    write_bytes(path_, "{\"a\": }");
    EXPECT_THROW(JSONSettings::from_file(path_), JSONDecodeError);
}

// For a missing file the loader's coders become the store's own: kept as reader options, they
// would be handed to the JSON reader, which knows neither, and break every later load.
TEST_F(JsonSettingsTest, TheLoaderFallsBackToDefaultsOnlyForAMissingFileAndKeepsItsCoders) {
    const Map defaults{{Value("a"), Value(0)}, {Value("day"), Value(Date{2024, 1, 5})}};

    // The file does not exist yet, so the store starts from the defaults but still gets its file
    // name and coders, ready for a first save.
    AppSettings fresh = settings_files::load_json_settings<AppSettings>(path_, defaults, date_encoder_, date_decoder_);
    EXPECT_EQ(fresh.class_name(), "AppSettings");
    EXPECT_EQ(shown(Value(fresh.data)), shown(Value(defaults)));
    EXPECT_EQ(fresh.filename, path_);
    EXPECT_TRUE(fresh.load_kwargs.empty());
    EXPECT_EQ(fresh.encoder, date_encoder_);
    EXPECT_EQ(fresh.decoder, date_decoder_);
    // Falling back to the defaults does not create the file. That is left to an explicit save.
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "settings.json"));
    fresh.save();
    // The date is overwritten in memory so that the load has something to restore. It comes back
    // as a date only if the encoder wrote it and the decoder read it, which shows that both were
    // kept.
    fresh.set("day", Value());
    fresh.load();
    EXPECT_EQ(fresh["day"], Value(Date{2024, 1, 5}));

    write_bytes(path_, "{\"b\": 2, \"a\": 1, \"day\": {\"$date\": \"1999-12-31\"}}");
    const JSONSettings existing = settings_files::load_json_settings(path_, defaults, date_encoder_, date_decoder_);
    // The order and the values are those of the file, not of the defaults, which are kept apart in
    // the store's own defaults member.
    EXPECT_EQ(
        shown(Value(existing.data)),
        shown(map_of({{Value("b"), Value(2)}, {Value("a"), Value(1)}, {Value("day"), Value(Date{1999, 12, 31})}})));
    EXPECT_EQ(existing.encoder, date_encoder_);
    EXPECT_EQ(existing.defaults.size(), 2u);

    write_bytes(path_, "{\"b\": [");
    // A file that exists but does not parse is reported. Falling back to the defaults here would
    // hide the damage, and the next save would write over the user's settings.
    EXPECT_THROW(settings_files::load_json_settings(path_, defaults), JSONDecodeError);
    for (const std::string name : {"encoder", "decoder", "cls"}) {
        // The names are refused even with a null value and with no file to read, so a mistaken
        // call shows up at once and not just when a file exists.
        const auto repeated = failure_of([&] {
            settings_files::load_json_settings(folder_.file("missing.json"), defaults, nullptr, nullptr,
                                               {{name, Value()}});
        });
        EXPECT_EQ(failure_text(repeated),
                  "load_json_settings() got multiple values for keyword argument '" + name + "'");
    }
}

TEST_F(JsonSettingsTest, AddFileMergesAJSONFile) {
    write_bytes(path_, "{\"b\": 2}");
    JSONSettings store(Map{{Value("a"), Value(1)}, {Value("b"), Value(0)}});
    store.add_file(path_);
    EXPECT_EQ(shown(Value(store.data)), shown(map_of({{Value("a"), Value(1)}, {Value("b"), Value(2)}})));
    // Adding a file merges its keys into the data but does not make it the store's file, in
    // contrast to load(). The store still has no name to save under.
    EXPECT_FALSE(store.filename);
}

}  // namespace
}  // namespace settings_files_test
