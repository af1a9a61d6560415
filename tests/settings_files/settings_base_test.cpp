// The base of the mapping-based stores, through a store of a small line format defined here:
// "key=value" lines of texts, with the documents "null" and "list" read as those values.
#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <utility>

#include "common/error.h"
#include "common/utf.h"
#include "settings_files/common_base.h"
#include "settings_files/line_settings.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

// Remembers the option names each call was given, so tests see what reached the format.
class LinesFormat final : public settings_files::SettingsFormat {
public:
    // Splits each line at its first "=", so "a=b=c" gives the key "a" and the text "b=c". Values
    // stay texts: "a=1" loads as the text "1", not as a number. What was passed is noted before
    // parsing, so it can be read even after a failure, and an empty text gives an empty map.
    Value load(std::string_view text, const FormatOptions& options) const override {
        last_options = names_of(options);
        last_text = std::string(text);
        // The line end is part of the match: "null" without it would be refused below as a line
        // with no equals sign.
        if (text == "null\n") {
            return Value();
        }
        if (text == "list\n") {
            return list_of({Value(1)});
        }
        Map data;
        std::size_t start = 0;
        while (start < text.size()) {
            // On a last line without a line end, `end` is npos: substr then stops at the end of
            // the text, and `start` becomes text.size(), which ends the loop. For "a=1\nb=2"
            // `start` goes 0, 4, 7.
            const std::size_t end = text.find('\n', start);
            const std::string_view line = text.substr(start, end - start);
            const std::size_t equals = line.find('=');
            if (equals == std::string_view::npos) {
                throw common::ValueError("not a settings line: " + std::string(line));
            }
            data.set(Value(line.substr(0, equals)), Value(line.substr(equals + 1)));
            start = end == std::string_view::npos ? text.size() : end + 1;
        }
        return Value(std::move(data));
    }

    // Refusing a nested map gives the tests a failure that comes from the format itself, after the
    // save hooks have run.
    std::string dump(const Map& data, const FormatOptions& options) const override {
        last_options = names_of(options);
        std::string text;
        for (const MapEntry& entry : data) {
            if (entry.value.is(Kind::map)) {
                throw common::TypeError("cannot write a dict");
            }
            text += entry.key.str() + "=" + entry.value.str() + "\n";
        }
        return text;
    }

    // Mutable because load and dump are const. Both write last_options, so it shows whichever call
    // came last, while last_text changes on a load only.
    mutable Names last_options;
    mutable std::string last_text;

private:
    static Names names_of(const FormatOptions& options) {
        Names names;
        for (const auto& [name, value] : options) {
            names.push_back(name);
        }
        return names;
    }
};

// One format serves every store in the program, so a test must look at last_options and last_text
// before another store loads or saves.
LinesFormat& lines_format() {
    static LinesFormat format;
    return format;
}

// A store of the line format, made the way the JSON, TOML and YAML stores are.
class LinesSettings : public SettingsBase {
public:
    using SettingsBase::load;
    using SettingsBase::save;
    using SettingsBase::SettingsBase;

    // This name appears in the failure texts that the tests compare, such as "LinesSettings has no
    // attribute nothing."
    std::string_view class_name() const override { return "LinesSettings"; }

    // The store is fully built, empty and with its file name, before load runs; a derived Store's
    // load hook therefore applies. Store needs a constructor from a map and a FileChoice.
    template <class Store = LinesSettings>
    static Store from_file(const FileChoice& filename, const FormatOptions& options = {}) {
        Store store(Map(), filename);
        store.load(std::nullopt, options);
        return store;
    }
    std::unique_ptr<SettingsBase> new_from_file(const std::string& filename,
                                                const FormatOptions& options) const override {
        return std::make_unique<LinesSettings>(from_file(filename, options));
    }

    // The base's overload does the work; the override only supplies the format, which callers of
    // the virtual function do not pass.
    void load(std::optional<std::string> filename, const FormatOptions& options) override {
        SettingsBase::load(lines_format(), std::move(filename), options);
    }
    void save(std::optional<std::string> filename, const FormatOptions& options) override {
        SettingsBase::save(lines_format(), std::move(filename), options);
    }
};

// Keys are "in.KEY" in memory and "KEY" in the file; a value "fail" cannot be saved.
class HookedSettings final : public LinesSettings {
public:
    using LinesSettings::LinesSettings;

    MapEntry load_item_hook(Value key, Value value) override {
        return MapEntry{Value("in." + key.as_text()), std::move(value)};
    }
    MapEntry save_item_hook(Value key, Value value) override {
        if (value == Value("fail")) {
            throw common::ValueError("refused by the hook");
        }
        // Drops the three characters of "in." without looking at them: "in.a" is saved as "a".
        // Keys must carry the prefix, and substr throws for one shorter than three characters.
        return MapEntry{Value(key.as_text().substr(3)), std::move(value)};
    }
};

// Joins the keys in the store's own order, as in "a,b", so that one comparison checks both which
// keys there are and how they are ordered.
std::string keys_of(const SettingsBase& store) {
    std::string keys;
    for (const Value& key : store.keys()) {
        keys += (keys.empty() ? "" : ",") + key.as_text();
    }
    return keys;
}

class SettingsBaseTest : public testing::Test {
protected:
    // Must stay declared before path_, whose initializer calls it: members are initialized in the
    // order of their declaration. No file exists at path_ until a test makes one.
    TemporaryFolder folder_;
    std::string path_ = folder_.file("settings.lines");
};

TEST_F(SettingsBaseTest, TheConstructorTakesTheMappingElseTheNamedValues) {
    const Map named{{Value("named"), Value(true)}};
    const LinesSettings from_mapping(Map{{Value("a"), Value(1)}}, path_, FormatOptions{{"strict", Value(true)}}, named);
    EXPECT_EQ(keys_of(from_mapping), "a");
    EXPECT_EQ(from_mapping.filename, path_);
    // The store notes the kind of each entry it was made with, not the value: a=1 is remembered as
    // an integer.
    EXPECT_EQ(from_mapping.defaults, (settings_files::DefaultKinds{{Value("a"), Kind::integer}}));
    EXPECT_TRUE(from_mapping.load_kwargs.contains("strict"));

    const LinesSettings from_named(Map(), FileChoice(), {}, named);
    EXPECT_EQ(keys_of(from_named), "named");
    EXPECT_EQ(from_named.filename, std::nullopt);

    // Of several names the first that exists is chosen. "first" is never made, so "second" is
    // taken, and being empty does not matter.
    write_bytes(folder_.file("second"), "");
    EXPECT_EQ(LinesSettings(Map(), {folder_.file("first"), folder_.file("second")}).filename, folder_.file("second"));

    // Pairs in order, a later one replacing an earlier one of the same key.
    const Map pairs = settings_files::mapping_of(
        list_of({list_of({Value("k"), Value(1)}), tuple_of({Value("j"), Value(2)}),
                 list_of({Value("k"), Value(3)})}));
    EXPECT_EQ(Value(pairs), map_of({{Value("k"), Value(3)}, {Value("j"), Value(2)}}));
    // The two failures differ: a text is no pair at all and gives a TypeError, while a list of one
    // item is a pair of the wrong length and gives a ValueError.
    EXPECT_EQ(failure_chain(failure_of([] { settings_files::mapping_of(list_of({Value("k")})); })), Names{"TypeError"});
    EXPECT_EQ(failure_chain(failure_of([] { settings_files::mapping_of(list_of({list_of({Value(1)})})); })),
              Names{"ValueError"});
}

TEST_F(SettingsBaseTest, MappingOperationsWorkOnData) {
    LinesSettings store;
    EXPECT_FALSE(store);
    store.set_item("empty", Value(""));
    EXPECT_TRUE(store) << "an entry with an empty value counts";

    // Reading with [] fails with just the quoted key as its text; get() has a longer message,
    // which the next test checks.
    const auto missing = failure_of([&] { (void)store["missing"]; });
    EXPECT_EQ(failure_chain(missing), Names{"KeyError"});
    EXPECT_EQ(failure_text(missing), "'missing'");
    EXPECT_FALSE(store.contains("missing")) << "a read does not insert";

    store.update(Map{{Value("b"), Value(2)}, {Value("c"), Value(3)}});
    // An existing key keeps its value, so the 20 is ignored. Without a default, a missing key is
    // added with null, which is why "d" shows up among the keys below.
    EXPECT_EQ(store.setdefault("b", Value(20)), Value(2));
    EXPECT_EQ(store.setdefault("d"), Value());
    EXPECT_EQ(keys_of(store), "empty,b,c,d");
    EXPECT_EQ(store.pop("b"), Value(2));
    EXPECT_EQ(store.pop("b", Value("gone")), Value("gone"));
    EXPECT_EQ(failure_chain(failure_of([&] { store.pop("b"); })), Names{"KeyError"});
    store.erase("empty");
    EXPECT_EQ(failure_chain(failure_of([&] { store.erase("empty"); })), Names{"KeyError"});
    store.set_item("b", Value(4));
    EXPECT_EQ(keys_of(store), "c,d,b") << "a key set again after removal goes last";
    EXPECT_EQ(store["c"], Value(3));
    EXPECT_EQ(store.size(), 3u);
    store.clear();
    EXPECT_FALSE(store);
}

TEST_F(SettingsBaseTest, GetIsStrictWithoutADefault) {
    const LinesSettings store(Map{{Value("k"), Value(1)}});
    EXPECT_EQ(store.get("k"), Value(1));
    // A null passed as the default is a real default and comes back; only leaving the argument out
    // makes a missing key a failure.
    EXPECT_EQ(store.get("missing", Value()), Value());
    const auto failure = failure_of([&] { store.get("missing"); });
    EXPECT_EQ(failure_chain(failure), Names{"KeyError"});
    EXPECT_EQ(failure_text(failure), "Key does not exist: missing");
    EXPECT_FALSE(settings_files::NotSet);
    EXPECT_EQ(settings_files::NotSet.str(), "<NotSet>");
}

TEST_F(SettingsBaseTest, KeysReadAndWriteAsMembersUnlessAMemberHasTheName) {
    LinesSettings store(Map{{Value("volume"), Value(3)}, {Value("filename"), Value("in data")}}, path_);
    EXPECT_EQ(store.attribute("volume"), Value(3));
    // "volume" is already a key, so the write goes to the data. "colour" below is neither a key
    // nor a member, and so is kept apart from the data.
    store.set_attribute("volume", Value(4));
    EXPECT_EQ(store["volume"], Value(4));

    store.set_attribute("colour", Value("red"));
    EXPECT_FALSE(store.contains("colour")) << "a by-name write adds no key";
    EXPECT_EQ(store.attribute("colour"), Value("red"));

    // A declared member wins over the key of its name, both ways.
    EXPECT_EQ(store.attribute("filename"), Value(path_));
    store.set_attribute("filename", Value(folder_.file("other")));
    EXPECT_EQ(store.filename, folder_.file("other"));
    EXPECT_EQ(store["filename"], Value("in data"));

    // An operation's name becomes an extra attribute, which then reads back.
    store.set_attribute("get", Value(1));
    EXPECT_EQ(store.attribute("get"), Value(1));
    EXPECT_FALSE(store.contains("get"));

    const auto failure = failure_of([&] { store.attribute("nothing"); });
    EXPECT_EQ(failure_chain(failure), Names{"AttributeError"});
    EXPECT_EQ(failure_text(failure), "LinesSettings has no attribute nothing.");
    // The member holds a text, so a number is refused rather than converted.
    EXPECT_EQ(failure_chain(failure_of([&] { store.set_attribute("filename", Value(1)); })), Names{"TypeError"});
}

TEST_F(SettingsBaseTest, LoadAndSaveNeedAFileName) {
    LinesSettings store(Map{{Value("k"), Value(1)}});
    // The calls run in this order on one store. An empty name counts as none, and the last call
    // leaves k=2 behind although its save fails.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] {
                 store.load(std::nullopt, FormatOptions{{"strict", Value(true)}});
             },
             [&] { store.load(std::string(), {}); },
             [&] { store.save(std::nullopt, {}); },
             [&] { store.setsave("k", Value(2)); },
         }) {
        const auto failure = failure_of(call);
        EXPECT_EQ(failure_chain(failure), Names{"ValueError"});
        EXPECT_EQ(failure_text(failure), "`filename` must be set.");
    }
    // The "strict" given to the first call was not kept, since the name is checked before the
    // options are stored.
    EXPECT_TRUE(store.load_kwargs.empty());
    EXPECT_EQ(store["k"], Value(2)) << "setsave sets the key before saving";
    EXPECT_TRUE(folder_.entries().empty());
}

TEST_F(SettingsBaseTest, LoadMergesTheFileIntoDataWhateverItsLineEnds) {
    LinesSettings store(Map{{Value("kept"), Value(1)}, {Value("a"), Value("old")}});
    write_bytes(path_, "a=1\r\nb=2\rc=3\n");
    store.load(path_, {});
    // Both "\r\n" and a lone "\r" reach the format as "\n"; otherwise "b=2\rc=3" would be read as
    // one line with a single key.
    EXPECT_EQ(lines_format().last_text, "a=1\nb=2\nc=3\n");
    EXPECT_EQ(
        Value(store.data),
        map_of(
            {{Value("kept"), Value(1)}, {Value("a"), Value("1")}, {Value("b"), Value("2")}, {Value("c"), Value("3")}}));
    // The name given to a load becomes the store's own, which lets the loads below leave it out.
    EXPECT_EQ(store.filename, path_);

    // A document of null adds nothing; one of another kind is refused.
    write_bytes(path_, "null\n");
    store.load(std::nullopt, {});
    EXPECT_EQ(store.size(), 4u);
    write_bytes(path_, "list\n");
    const auto failure = failure_of([&] { store.load(std::nullopt, {}); });
    EXPECT_EQ(failure_chain(failure), Names{"TypeError"});
    EXPECT_EQ(failure_text(failure), "Data was replaced with non dict type, got: list");
    // The list is refused before anything is merged, so the four entries from before are still
    // there.
    EXPECT_EQ(store.size(), 4u);
}

TEST_F(SettingsBaseTest, ReaderOptionsAccumulateWhileWriterOptionsServeOneCall) {
    write_bytes(path_, "a=1\n");
    LinesSettings store(Map(), path_);
    store.load(std::nullopt, FormatOptions{{"first", Value(1)}});
    store.load(std::nullopt, FormatOptions{{"second", Value(2)}});
    // The second load passes on "first" too, because the store collects reader options in
    // load_kwargs and hands over the whole collection each time.
    EXPECT_EQ(lines_format().last_options, (Names{"first", "second"}));
    store.load(std::nullopt, {});
    EXPECT_EQ(lines_format().last_options, (Names{"first", "second"}));

    store.save(std::nullopt, FormatOptions{{"sort_keys", Value(true)}});
    // The writer sees only the options of its own call: neither the two collected for reading nor,
    // in the next save, "sort_keys" again.
    EXPECT_EQ(lines_format().last_options, Names{"sort_keys"});
    store.save(std::nullopt, {});
    EXPECT_TRUE(lines_format().last_options.empty());
    EXPECT_EQ(store.load_kwargs.size(), 2u);

    // A new name stays even when loading it fails, and the options given stay too.
    const std::string missing = folder_.file("missing.lines");
    // The name and options are stored before the file is opened, so the failure undoes neither,
    // unlike a load with no name, which keeps nothing.
    EXPECT_EQ(failure_chain(failure_of([&] {
                  store.load(missing, FormatOptions{{"third", Value(3)}});
              })),
              Names{"FileNotFoundError"});
    EXPECT_EQ(store.filename, missing);
    EXPECT_EQ(store.load_kwargs.size(), 3u);
}

TEST_F(SettingsBaseTest, AFileThatExistsButCannotBeReadNeverFallsBackToDefaults) {
    const Map defaults{{Value("d"), Value(1)}};
    // A folder in the file's place exists but cannot be read as a file. The failure has to be
    // OSError and not FileNotFoundError, the case in which the defaults are used.
    std::filesystem::create_directory(common::path_from_utf8(path_));
    const Names folder_failure =
        failure_chain(failure_of([&] { settings_files::load_settings<LinesSettings>(path_, defaults); }));
    EXPECT_EQ(folder_failure, Names{"OSError"});

    const std::string unparsable = folder_.file("bad.lines");
    write_bytes(unparsable, "no equals sign\n");
    EXPECT_EQ(failure_chain(failure_of([&] { settings_files::load_settings<LinesSettings>(unparsable, defaults); })),
              Names{"ValueError"});
    // Had the defaults been used here, a later save would have replaced a file that a user could
    // still repair by hand.
    EXPECT_EQ(read_bytes(unparsable), "no equals sign\n");

    // The base has no format of its own, so loading straight into it is refused.
    EXPECT_THROW(settings_files::load_settings<SettingsBase>(unparsable, defaults), common::NotImplementedError);
}

TEST_F(SettingsBaseTest, LoadSettingsFallsBackToDefaultsOnlyForAMissingFile) {
    const Map defaults{{Value("a"), Value(1)}, {Value("d"), Value(2.5)}};
    const FormatOptions options{{"strict", Value(true)}};
    // With no file, the store starts from the defaults but still keeps the name and the reader
    // options, ready for a first save and later loads.
    const auto fresh = settings_files::load_settings<LinesSettings>(path_, defaults, options);
    EXPECT_EQ(Value(fresh.data), Value(defaults));
    EXPECT_EQ(fresh.filename, path_);
    EXPECT_TRUE(fresh.load_kwargs.contains("strict"));
    EXPECT_TRUE(folder_.entries().empty()) << "nothing is written";

    write_bytes(path_, "b=file\na=file\n");
    const auto loaded = settings_files::load_settings<LinesSettings>(path_, defaults, options);
    // The file wins where both have a key: "a" is the text from the file and not 1. The default
    // for "d" fills the gap.
    EXPECT_EQ(Value(loaded.data),
              map_of({{Value("b"), Value("file")}, {Value("a"), Value("file")}, {Value("d"), Value(2.5)}}));
    // The kinds come from the defaults even where the file holds something else: "a" counts as an
    // integer although the loaded value is a text.
    EXPECT_EQ(loaded.defaults, (settings_files::DefaultKinds{{Value("a"), Kind::integer}, {Value("d"), Kind::real}}));
    EXPECT_EQ(lines_format().last_options, Names{"strict"});
}

TEST_F(SettingsBaseTest, SavingWritesTheWholeFileAndAFailedSaveLeavesTheOldOne) {
    HookedSettings store(Map{{Value("in.a"), Value(1)}}, path_);
    store.setsave("in.b", Value("two"));
    EXPECT_EQ(read_bytes(path_), native_lines("a=1\nb=two\n"));

    // setsave puts "fail" into memory first, then the save hook throws before the file is
    // replaced.
    const auto hook_failure = failure_of([&] { store.setsave("in.c", Value("fail")); });
    EXPECT_EQ(failure_text(hook_failure), "refused by the hook");
    // Replaces the "fail" value, which the hook would refuse again; a map passes the hook and so
    // gets as far as dump, which throws TypeError.
    store.set("in.c", Value(map_of({})));  // the format refuses it
    EXPECT_EQ(failure_chain(failure_of([&] { store.save(std::nullopt, {}); })), Names{"TypeError"});
    EXPECT_EQ(read_bytes(path_), native_lines("a=1\nb=two\n"));
    EXPECT_EQ(folder_.entries(), Names{"settings.lines"}) << "no backup is left";
    EXPECT_EQ(store["in.c"], Value(map_of({}))) << "memory keeps what failed to save";
}

TEST_F(SettingsBaseTest, HooksOfADerivedClassReachEveryPath) {
    write_bytes(path_, "a=1\n");
    const auto loaded = settings_files::load_settings<HookedSettings>(path_, Map{{Value("d"), Value(2)}});
    // The key from the file and the one from the defaults both went through the load hook: "a"
    // became "in.a" and "d" became "in.d".
    EXPECT_EQ(keys_of(loaded), "in.a,in.d");
    EXPECT_EQ(loaded.defaults, (settings_files::DefaultKinds{{Value("d"), Kind::integer}}))
        << "the kinds are those of the defaults as given";

    // Named values reach the derived hook once the store exists; initialize() runs then.
    HookedSettings named;
    // While a base constructor runs, virtual calls do not reach a derived class, so the override
    // can take part only in a call made after construction.
    named.initialize(Map(), path_, {}, Map{{Value("n"), Value(1)}});
    EXPECT_EQ(keys_of(named), "in.n");
}

TEST_F(SettingsBaseTest, MergeTakesAnythingWithItems) {
    LinesSettings store(Map{{Value("a"), Value(1)}, {Value("b"), Value(2)}});
    // Returns the store itself, so merges can be chained. On a shared key the merged value wins: b
    // goes from 2 to 20, and a stays.
    EXPECT_EQ(&store.merge(Map{{Value("b"), Value(20)}, {Value("c"), Value(30)}}), &store);
    EXPECT_EQ(Value(store.data), map_of({{Value("a"), Value(1)}, {Value("b"), Value(20)}, {Value("c"), Value(30)}}));

    const std::string option_file = folder_.file("opts.ini");
    // Nothing is saved to this store's file; the merge takes the entry that was set in memory.
    settings_files::LineSettings options(option_file);
    options.set("a", Value("from options"));
    store.merge(options);
    store.merge(LinesSettings(Map{{Value("z"), Value(true)}}));
    // A Value is accepted when it holds a map. The text below is refused, with the store's
    // class_name() and the kind it was given in the message.
    store.merge(Value(Map{{Value("c"), Value(3)}}));
    EXPECT_EQ(keys_of(store), "a,b,c,z");
    EXPECT_EQ(store["a"], Value("from options"));
    EXPECT_EQ(store["c"], Value(3));

    const auto failure = failure_of([&] { store.merge(Value("text")); });
    EXPECT_EQ(failure_chain(failure), Names{"TypeError"});
    EXPECT_EQ(failure_text(failure), "Expecting LinesSettings, got: str");
}

TEST_F(SettingsBaseTest, AddFileMergesAFileThatExists) {
    LinesSettings store(Map{{Value("a"), Value(1)}, {Value("b"), Value(2)}});
    const std::string missing = folder_.file("missing.lines");
    // By default a missing file is skipped and the store is returned unchanged; passing false as
    // the second argument makes the file required.
    EXPECT_EQ(&store.add_file(missing), &store);
    const auto failure = failure_of([&] { store.add_file(missing, false); });
    EXPECT_EQ(failure_chain(failure), Names{"FileNotFoundError"});
    EXPECT_EQ(failure_text(failure), "Missing non-optional config file: " + missing);

    write_bytes(path_, "b=file\nc=file\n");
    store.add_file(path_, false);
    // The file's entries are laid over the data as in a merge: b is replaced, c is added, and a,
    // which the file lacks, stays an integer.
    EXPECT_EQ(Value(store.data),
              map_of({{Value("a"), Value(1)}, {Value("b"), Value("file")}, {Value("c"), Value("file")}}));
    EXPECT_EQ(store.filename, std::nullopt) << "the added file does not become the store's";
}

}  // namespace
}  // namespace settings_files_test
