/*
 * Checks the operations that change or duplicate the options of a store as a whole: removing,
 * blanking, merging, adding a file, copying, comparing with the saved file, and writing and
 * reading snapshots. The fixture gives a test its own folder and a store of three options that are
 * set in memory but not yet saved. Results are mostly compared through contents(), which shows
 * kind, value and order at once. Failures come in two manners: merge() and add_file() throw and
 * the tests examine the captured exception, while the snapshot calls answer false or an empty
 * optional.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/utf.h"
#include "settings_files/line_settings.h"
#include "settings_files/store_snapshot.h"
#include "settings_files/tagged_form.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

// Each option as "name=shown value", in order.
Names contents(const LineSettings& store) {
    // The kind is part of the text, so a number and its text form cannot be mixed up: the number 4
    // gives "int 4", the text gives "str '4'".
    Names lines;
    for (const auto& [name, value] : *store.settings) {
        lines.push_back(name + "=" + shown(value));
    }
    return lines;
}

// A store on its own file in a fresh folder, holding a=1, b="two", c=true.
class CopiesTest : public testing::Test {
protected:
    // These calls change the options in memory only; the file does not hold them until save(),
    // which IsSaved relies on.
    void SetUp() override {
        store_.set("a", Value(1));
        store_.set("b", Value("two"));
        store_.set("c", Value(true));
    }

    // The order of these three members matters: path_ is built from folder_ and store_ from path_,
    // and members are initialised in the order of declaration. They are destroyed in reverse, so
    // the store goes before its folder.
    TemporaryFolder folder_;
    std::string path_ = folder_.file("opts.conf");
    LineSettings store_{path_};
};

TEST_F(CopiesTest, RemoveAndClearValues) {
    struct Case {
        const char* what;
        // Takes the store by reference, so that one table can cover both forms of remove() as well
        // as clear().
        std::function<bool(LineSettings&)> action;
        bool answer;
        Names left;
    };
    // A list removal answers true only if every name in it was there to remove, but a missing name
    // does not stop the others: {"x", "a"} removes a and still answers false. In {"a", "a"} the
    // second a is already gone, hence false. An empty list has nothing missing and answers true.
    const Case cases[] = {
        {"a stored name", [](LineSettings& s) { return s.remove("b"); }, true, {"a", "c"}},
        {"a missing name", [](LineSettings& s) { return s.remove("x"); }, false, {"a", "b", "c"}},
        {"names, one missing", [](LineSettings& s) { return s.remove(Names{"x", "a"}); }, false, {"b", "c"}},
        {"every name", [](LineSettings& s) { return s.remove(Names{"c", "a", "b"}); }, true, {}},
        {"no names", [](LineSettings& s) { return s.remove(Names{}); }, true, {"a", "b", "c"}},
        {"a name twice", [](LineSettings& s) { return s.remove(Names{"a", "a"}); }, false, {"b", "c"}},
        {"clear", [](LineSettings& s) { return s.clear(); }, true, {}},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so that every row starts from a, b and c whatever the row
        // before removed.
        LineSettings store = store_.copy();
        EXPECT_EQ(c.action(store), c.answer) << c.what;
        Names left;
        for (const auto& [name, value] : *store.settings) {
            left.push_back(name);
            // Every remaining option is still found by name after the others left.
            EXPECT_TRUE(store.settings->contains(name)) << c.what << ": " << name;
        }
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(store.settings->size(), c.left.size()) << c.what;
    }

    LineSettings store = store_.copy();
    // Blanking keeps the option and its place and stores an empty text whatever the kind was, so c
    // turns from true into ''. A missing name neither spoils the answer nor adds an option.
    EXPECT_TRUE(store.clear_values(Names{"c", "missing"}));
    EXPECT_EQ(contents(store), (Names{"a=int 1", "b=str 'two'", "c=str ''"}));
    // Without a list of names the call blanks all the options.
    EXPECT_TRUE(store.clear_values());
    EXPECT_EQ(contents(store), (Names{"a=str ''", "b=str ''", "c=str ''"}));
}

// Removes from the front, the middle and the very end of a longer mapping. A lookup by name must
// still lead to the right entry after the entries behind a removed one have changed their
// position.
TEST(OptionRemovalTest, ManyRemovalsKeepEveryOtherNameFound) {
    LineSettings store;
    for (int i = 0; i < 100; ++i) {
        store.set("o" + std::to_string(i), Value(i));
    }
    for (int i = 0; i < 100; i += 3) {
        ASSERT_TRUE(store.remove("o" + std::to_string(i)));
    }
    for (int i = 0; i < 100; ++i) {
        const Value* found = store.settings->find("o" + std::to_string(i));
        if (i % 3 == 0) {
            EXPECT_EQ(found, nullptr) << i;
        } else {
            // Stops the test on a missing name, because the next line dereferences the pointer.
            ASSERT_NE(found, nullptr) << i;
            EXPECT_EQ(*found, Value(i));
        }
    }
    store.set("new", Value("last"));
    // The loop removed 0, 3, ... 99, which is 34 names; 100 - 34 + 1 new one = 67.
    EXPECT_EQ(store.settings->size(), 67u);
    // A new option goes behind the others and does not fill a place that a removal left.
    EXPECT_EQ((store.settings->end() - 1)->first, "new");
}

TEST_F(CopiesTest, MergeTakesValuesAsTheyComeAndKeepsOrder) {
    // A null value is stored like another and is not skipped: b keeps its second place and becomes
    // None, while the unknown name d goes to the end.
    store_.merge(map_of({{Value("b"), Value()}, {Value("d"), list_of({Value(1)})}}));
    EXPECT_EQ(contents(store_), (Names{"a=int 1", "b=NoneType None", "c=bool True", "d=list [1]"}));

    LineSettings other = store_.copy();
    // Leaves only d in other, so the merge below brings one known name, d, and one new one, e: 4 +
    // 1 = 5 options.
    other.remove(Names{"a", "b", "c"});
    other.set("e", Value(2.5));
    EXPECT_EQ(&store_.merge(other), &store_);
    EXPECT_EQ(store_.settings->size(), 5u);
    EXPECT_EQ(store_.get("e"), Value(2.5));
    // Here the source and the target are the same mapping, which must come through the walk with
    // nothing added or lost.
    store_.merge(store_);
    EXPECT_EQ(store_.settings->size(), 5u);
}

TEST_F(CopiesTest, MergeRefusesWhatIsNoMappingAndNamesThatSetRefuses) {
    // The refusals below must leave exactly this content, once the pair that each round is allowed
    // to add has been taken out again.
    const Names before = contents(store_);
    const auto not_a_mapping = failure_of([&] { store_.merge(Value(5)); });
    EXPECT_EQ(failure_chain(not_a_mapping), Chain{"TypeError"});
    EXPECT_EQ(failure_text(not_a_mapping), "Expecting LineSettings or items() method, got: int");
    EXPECT_EQ(contents(store_), before);

    // Such a name would be written and then make the next start fail.
    const std::pair<const char*, Chain> refused[] = {
        {"x=y", {"lsSetError"}},
        {"", {"lsSetError", "lsSetError"}},
        {"   ", {"lsSetError", "lsSetError"}},
        {"split\nname", {"lsSetError", "lsSetError"}},
    };
    for (const auto& [name, chain] : refused) {
        // The plain mapping accepts names that the store refuses, so the bad name gets as far as
        // merge(). The good pair is put in first, because merging goes in order and stops at the
        // refused name without undoing what it has already stored.
        OptionMap options;
        options.set("kept", Value("first"));
        options.set(name, Value("v"));
        const auto failure = failure_of([&] { store_.merge(options); });
        EXPECT_EQ(failure_chain(failure), chain) << name;
        EXPECT_FALSE(store_.settings->contains(name)) << name;
        EXPECT_EQ(store_.get("kept"), Value("first")) << "pairs before the refused one stay";
        // Puts the store back to a, b and c for the next round and for the comparison with before
        // at the end.
        store_.remove("kept");
    }
    // A mapping held in a value can have a name that is no text. That is an error of type, not one
    // of the set errors above.
    const auto number_name = failure_of([&] { store_.merge(map_of({{Value(1), Value("v")}})); });
    EXPECT_EQ(failure_chain(number_name), Chain{"TypeError"});
    EXPECT_EQ(contents(store_), before);
}

TEST_F(CopiesTest, AddFile) {
    const std::string missing = folder_.file("missing.conf");
    // By default a missing file is no error: the store stays as it is and is returned for
    // chaining. Passing false makes the file required.
    EXPECT_EQ(&store_.add_file(missing), &store_);
    const auto required = failure_of([&] { store_.add_file(missing, false); });
    EXPECT_EQ(failure_chain(required), Chain{"FileNotFoundError"});
    EXPECT_EQ(failure_text(required), "Missing non-optional config file: " + missing);
    // Neither call creates the file it looked for.
    EXPECT_FALSE(std::filesystem::exists(common::path_from_utf8(missing)));

    const std::string added = folder_.file("more.conf");
    // Values from a file arrive as text, so d=4 becomes the text '4' and not a number. The known
    // name b is replaced in its place, and d is appended.
    write_bytes(added, "# Configuration\nd=4\nb=replaced\n");
    store_.add_file(common::path_from_utf8(added));
    EXPECT_EQ(contents(store_), (Names{"a=int 1", "b=str 'replaced'", "c=bool True", "d=str '4'"}));
    // Adding a file does not change which file the store belongs to.
    EXPECT_EQ(store_.configfile, path_);

    const std::string sub_folder = folder_.file("sub");
    std::filesystem::create_directory(common::path_from_utf8(sub_folder));
    const Names before = contents(store_);
    // A folder exists, so it does not count as missing; the call must fail even though the file is
    // optional, and leave the options alone.
    EXPECT_NE(failure_of([&] { store_.add_file(sub_folder); }), nullptr);
    EXPECT_EQ(contents(store_), before);
}

TEST_F(CopiesTest, CopyIsIndependentAndReadsNoOtherFile) {
    store_.name = "App";
    store_.version = "2";
    store_.header = LineSettings::Header(std::vector<std::string>{"one", "two"});

    // A file there that the store it came from never read, with a line set() refuses.
    const std::string program_conf = *LineSettings().configfile;
    write_bytes(program_conf, "# Configuration\n=refused\nextra=1\n");
    // A failure is caught and kept here, so that the file is removed below in either case. Left
    // behind, it would be met by other tests that construct a store without a path.
    const auto copied = failure_of([&] {
        LineSettings copy = store_.copy();
        EXPECT_EQ(copy.configfile, store_.configfile);
        EXPECT_EQ(copy.name, store_.name);
        EXPECT_EQ(copy.version, store_.version);
        EXPECT_EQ(copy.header, store_.header);
        EXPECT_EQ(contents(copy), contents(store_));
        // Removes one option and overwrites another in the copy; the original must show neither
        // change.
        copy.remove("a");
        copy.set("b", Value("changed"));
        EXPECT_EQ(contents(store_), (Names{"a=int 1", "b=str 'two'", "c=bool True"}));
    });
    std::filesystem::remove(common::path_from_utf8(program_conf));
    EXPECT_EQ(copied, nullptr) << failure_text(copied);
}

TEST_F(CopiesTest, IsSaved) {
    LineSettings empty(folder_.file("empty.conf"));
    // Makes sure that no file exists, whatever constructing the store did.
    std::filesystem::remove(common::path_from_utf8(*empty.configfile));
    EXPECT_TRUE(empty.is_saved()) << "no options and no file";

    EXPECT_FALSE(store_.is_saved());
    ASSERT_TRUE(store_.save());
    EXPECT_TRUE(store_.is_saved());
    // One changed value is enough to make the saved state outdated, though names and count stay
    // the same.
    store_.set("c", Value(false));
    EXPECT_FALSE(store_.is_saved());

    // Lists and mappings have no hash; the answer must still come.
    store_.set("list", list_of({Value(1), Value("x")}));
    store_.set("map", map_of({{Value("k"), list_of({Value(2)})}}));
    ASSERT_TRUE(store_.save());
    EXPECT_TRUE(store_.is_saved());
    // The change lies two levels down, from 2 to 3 in a list inside a mapping, so the comparison
    // has to go into nested values.
    store_.set("map", map_of({{Value("k"), list_of({Value(3)})}}));
    EXPECT_FALSE(store_.is_saved());
}

TEST(SnapshotNameTest, EveryConfBecomesPklAndANameWithoutConfHasNone) {
    using settings_files::default_snapshot_name;
    // Every ".conf" in the path is replaced, also within a folder name or in front of further
    // letters. A path without it has no snapshot name, since the unchanged path would be the
    // settings file itself.
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {"opts.conf", "opts.pkl"},
        {"my.conf.d/app.conf", "my.pkl.d/app.pkl"},
        {"a.confz", "a.pklz"},
        {"opts.ini", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [configfile, expected] : cases) {
        EXPECT_EQ(default_snapshot_name(configfile), expected) << configfile.value_or("(none)");
    }
    LineSettings beside_program;
    // Compares paths, not texts. replace_extension() changes the last extension only, so both
    // sides agree as long as no folder above the file has ".conf" in its name.
    EXPECT_EQ(common::path_from_utf8(*default_snapshot_name(beside_program.configfile)),
              common::path_from_utf8(*beside_program.configfile).replace_extension(".pkl"));
}

TEST_F(CopiesTest, SnapshotRoundTripIntoAnotherStore) {
    store_.name = "App";
    store_.version = "1.2";
    store_.header = LineSettings::Header(std::string("a comment"));
    DateTime aware{Date{2024, 2, 29}, 23, 59, 58, 123456, 90};
    // The values cover what a text form can easily lose: a number beyond 32 bits, a line break,
    // quotes and a backslash, and date-times with and without the last member. The tuple that
    // starts with the text "date" must come back as a tuple and not be taken for a date.
    const std::pair<const char*, Value> values[] = {
        {"null", Value()},
        {"big", Value(int64_t{1} << 40)},
        {"real", Value(-0.5)},
        {"text", Value("\u00e9\u20ac line\nend 'q' \\")},
        {"date", Value(Date{2024, 1, 5})},
        {"moment", Value(aware)},
        {"naive", Value(DateTime{Date{1, 1, 1}, 0, 0, 0, 0, std::nullopt})},
        {"alarm", Value(TimeOfDay{7, 32, 0, 999999})},
        {"tuple", tuple_of({Value("date"), Value(1), Value(2), Value(3)})},
        {"nested",
         list_of({tuple_of({}), map_of({{Value(Date{2000, 1, 1}), list_of({Value(true), Value(TimeOfDay{})})}})})},
    };
    for (const auto& [name, value] : values) {
        // Puts the values directly into the mapping, without going through the store's own set().
        store_.settings->set(name, value);
    }
    ASSERT_TRUE(store_.save_pickle());
    EXPECT_TRUE(std::filesystem::exists(common::path_from_utf8(folder_.file("opts.pkl"))));

    LineSettings loader(folder_.file("other.conf"));
    // Must be gone after loading: a snapshot replaces the options and is not merged into them.
    loader.set("dropped", Value(1));
    std::optional<LineSettings> answer = loader.load_pickle(folder_.file("opts.pkl"));
    ASSERT_TRUE(answer.has_value());
    for (const LineSettings* restored : {&loader, &*answer}) {
        // The path is restored as well, so the loader, made for other.conf, now belongs to
        // opts.conf.
        EXPECT_EQ(restored->configfile, path_);
        EXPECT_EQ(restored->name, store_.name);
        EXPECT_EQ(restored->version, store_.version);
        EXPECT_EQ(restored->header, store_.header);
        EXPECT_EQ(contents(*restored), contents(store_));
    }

    // The answer is a second store over the same options: a change through either shows in both,
    // until clear() gives one of them a mapping of its own.
    answer->remove("null");
    EXPECT_FALSE(loader.settings->contains("null"));
    loader.set("added", Value("on"));
    EXPECT_EQ(answer->get("added"), Value("on"));
    answer->name = "renamed";
    EXPECT_EQ(loader.name, store_.name) << "only the options are shared";
    loader.clear();
    EXPECT_TRUE(loader.settings->empty());
    EXPECT_EQ(answer->get("added"), Value("on"));
    // Compares the two pointers, not the content, so it tells whether the mapping is shared.
    EXPECT_FALSE(answer->copy().settings == answer->settings) << "a copy has options of its own";

    // A comment block of lines and no name at all come back as they were.
    store_.name.reset();
    // The other form of a header, a list of lines. Its empty last line must not be lost.
    store_.header = LineSettings::Header(std::vector<std::string>{"x", ""});
    ASSERT_TRUE(store_.save_pickle());
    LineSettings again(folder_.file("again.conf"));
    ASSERT_TRUE(again.load_pickle(folder_.file("opts.pkl")).has_value());
    EXPECT_EQ(again.name, std::nullopt);
    EXPECT_EQ(again.header, store_.header);
}

TEST_F(CopiesTest, SnapshotsWithoutANameOrOverTheSettingsFileAreNotWritten) {
    LineSettings unnamed(path_);
    unnamed.configfile.reset();
    EXPECT_FALSE(unnamed.save_pickle());
    EXPECT_FALSE(unnamed.load_pickle().has_value());

    // The default name of "opts.ini" would be "opts.ini" itself.
    const std::string ini = folder_.file("opts.ini");
    LineSettings store(ini);
    // Saves at once, so that the settings file has content which the snapshot calls could damage.
    ASSERT_TRUE(store.setsave("charge_monitor", Value("off")));
    const std::string settings_bytes = read_bytes(ini);
    EXPECT_FALSE(store.save_pickle());
    EXPECT_EQ(read_bytes(ini), settings_bytes);
    EXPECT_FALSE(store.load_pickle().has_value());
    EXPECT_EQ(store.get("charge_monitor"), Value("off"));
}

TEST_F(CopiesTest, AFailedSnapshotKeepsThePreviousOne) {
    ASSERT_TRUE(store_.save_pickle());
    const std::string snapshot = folder_.file("opts.pkl");
    const std::string old_bytes = read_bytes(snapshot);

    // A value without a snapshot form fails while the bytes are made.
    store_.settings->set("bad", Value(std::string("\xff")));
    EXPECT_FALSE(store_.save_pickle());
    EXPECT_EQ(read_bytes(snapshot), old_bytes);

    // A folder where the snapshot should go, and one that is missing.
    const std::string taken = folder_.file("taken.pkl");
    std::filesystem::create_directory(common::path_from_utf8(taken));
    // Without this the two calls below would fail because of the value and say nothing about the
    // target.
    store_.remove("bad");
    EXPECT_FALSE(store_.save_pickle(taken));
    EXPECT_FALSE(store_.save_pickle(folder_.file("missing/opts.pkl")));
    EXPECT_TRUE(std::filesystem::is_directory(common::path_from_utf8(taken)));
    // The full list of names also shows that the folder "missing" was not created. opts.conf is
    // there although this test does not save the settings.
    EXPECT_EQ(folder_.entries(), (Names{"opts.conf", "opts.pkl", "taken.pkl"})) << "no temporary file is left";
}

TEST_F(CopiesTest, ASnapshotIsWrittenOnlyWhenItReadsBack) {
    // Around the nesting limit of the snapshot form: whatever save_pickle writes, load_pickle
    // reads back equal, and what it cannot write answers false.
    int written = 0;
    // Nine depths, so at least one written and fewer than nine means that the limit lies inside
    // this range. The exact depth is left open.
    for (int depth = max_tagged_depth - 6; depth <= max_tagged_depth + 2; ++depth) {
        Value nested("leaf");
        for (int level = 0; level < depth; ++level) {
            nested = list_of({nested});
        }
        store_.settings->set("nested", nested);
        const std::string snapshot = folder_.file("nested.pkl");
        if (!store_.save_pickle(snapshot)) {
            // Skips the loading too, because nested.pkl may still hold the snapshot of the depth
            // before, which would not equal this value.
            continue;
        }
        ++written;
        LineSettings loader(folder_.file("loader.conf"));
        const std::optional<LineSettings> answer = loader.load_pickle(snapshot);
        ASSERT_TRUE(answer.has_value()) << "depth " << depth;
        EXPECT_TRUE(answer->get("nested") == nested) << "depth " << depth;
    }
    EXPECT_GT(written, 0);
    EXPECT_LT(written, 9) << "the deepest values have no snapshot form";
}

TEST_F(CopiesTest, ABrokenSnapshotChangesNothing) {
    ASSERT_TRUE(store_.save_pickle());
    const std::string whole = read_bytes(folder_.file("opts.pkl"));
    LineSettings other = store_.copy();
    other.settings->set("date", Value(Date{2024, 1, 5}));
    ASSERT_TRUE(other.save_pickle(folder_.file("dated.pkl")));
    std::string bad_date = read_bytes(folder_.file("dated.pkl"));
    // Turns the day 5 into 45 and leaves the rest of the bytes as they were. If the text were not
    // found, replace() would throw and end the test.
    bad_date.replace(bad_date.find("I5\n"), 3, "I45\n");

    const std::pair<const char*, std::string> broken[] = {
        {"empty", ""},
        {"cut short", whole.substr(0, whole.size() - 2)},
        {"bytes after its end", whole + "N."},
        {"a settings file", "# Configuration\na=1\n"},
        {"another value", "LineSettings snapshot 1\nI5\n."},
        {"a date that does not exist", bad_date},
        {"an unknown tag", "LineSettings snapshot 1\n(NNNN(dp0\nVx\np1\n(Vset\np2\ntp3\nstp4\n."},
    };
    // One loader serves all the cases, so anything that a refused snapshot left behind shows in
    // the checks of its path and its single option.
    LineSettings loader(folder_.file("loader.conf"));
    loader.set("mine", Value(1));
    for (const auto& [what, bytes] : broken) {
        write_bytes(folder_.file("broken.pkl"), bytes);
        EXPECT_FALSE(loader.load_pickle(folder_.file("broken.pkl")).has_value()) << what;
        EXPECT_EQ(loader.configfile, folder_.file("loader.conf")) << what;
        EXPECT_EQ(contents(loader), Names{"mine=int 1"}) << what;
    }
    EXPECT_FALSE(loader.load_pickle(folder_.file("nothing.pkl")).has_value());
    // Shows that the case with the impossible date was refused for its changed day alone.
    EXPECT_TRUE(loader.load_pickle(folder_.file("dated.pkl")).has_value()) << "the unbroken file loads";
}

TEST(LineSettingsFacadeTest, FilenameFromFileAndVersions) {
    TemporaryFolder folder;
    LineSettings store(folder.file("a.conf"));
    const std::string elsewhere = folder.file("never/made.conf");
    // Only sets the path; neither the file nor its folder is created. In contrast, from_file()
    // with a path leaves a file there.
    store.filename(elsewhere);
    EXPECT_EQ(store.filename(), elsewhere);
    EXPECT_FALSE(std::filesystem::exists(common::path_from_utf8(folder.file("never"))));

    EXPECT_EQ(LineSettings::from_file().configfile, LineSettings().configfile);
    const LineSettings named = LineSettings::from_file(folder.file("b.conf"), "App");
    EXPECT_EQ(named.name, "App");
    EXPECT_TRUE(std::filesystem::exists(common::path_from_utf8(folder.file("b.conf"))));

    EXPECT_EQ(settings_files::version(), "4.0.1");
    EXPECT_EQ(LineSettings::ls_version(), "4.0.1");
    EXPECT_EQ(NoValue.repr(), "<No Value>");
}

}  // namespace
}  // namespace settings_files_test
