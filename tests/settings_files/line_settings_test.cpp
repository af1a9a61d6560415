/*
 * Checks how a LineSettings store moves options between memory and its name=value file, and which
 * failures come out on the way. The tests build a store on a file in a temporary folder, call it,
 * then compare the exact bytes of the file, the options held in memory or the chain of nested
 * failures. Constructing a store already touches the disk: a file that exists is loaded, and a
 * single named file that is missing is created with its header. A test that needs existing content
 * therefore writes the file before it builds the store.
 */
#include "settings_files/line_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/utf.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

// Names come out in the store's own iteration order. The tests compare them as vectors, so a
// changed order fails them just as a lost option does.
std::vector<std::string> option_names(const LineSettings& store) {
    std::vector<std::string> names;
    for (const auto& entry : *store.settings) {
        names.push_back(entry.first);
    }
    return names;
}

// The battery monitor names its files relative to its working folder.
class ScopedWorkingFolder {
public:
    // The old folder is read in the initializer, before the body changes it; read afterwards, it
    // would be the new folder and nothing would be restored. Declare this object after the
    // TemporaryFolder it enters: destruction runs in reverse, so the process leaves the folder
    // before that object is destroyed.
    explicit ScopedWorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkingFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

TEST(LineSettingsTest, FirstStartOfTheBatteryMonitorWritesItsTwoFiles) {
    TemporaryFolder folder;
    ScopedWorkingFolder working(folder.path());

    LineSettings opts("opts.ini");
    EXPECT_EQ(read_bytes("opts.ini"), native_lines("# Configuration\n"));
    EXPECT_TRUE(opts.settings->empty());
    // An option that was not set reads as empty text rather than failing.
    EXPECT_EQ(opts.get("charge_monitor"), Value(""));
    EXPECT_TRUE(opts.setsave("charge_monitor", Value("off")));
    EXPECT_EQ(read_bytes("opts.ini"), native_lines("# Configuration\ncharge_monitor=off\n"));

    LineSettings keys("keys.ini");
    EXPECT_TRUE(keys.setsave("toggle_charge_monitor", Value("shift+win+c")));
    EXPECT_TRUE(keys.setsave("quit", Value("shift+win+q")));
    EXPECT_EQ(read_bytes("keys.ini"),
              native_lines("# Configuration\ntoggle_charge_monitor=shift+win+c\nquit=shift+win+q\n"));

    // The next start reads them back unchanged and writes nothing.
    const LineSettings reopened("keys.ini");
    // The order is that of the setsave calls, not alphabetical, which would put quit first.
    EXPECT_EQ(option_names(reopened), (std::vector<std::string>{"toggle_charge_monitor", "quit"}));
    EXPECT_EQ(reopened.get("quit"), Value("shift+win+q"));
    EXPECT_EQ(LineSettings("opts.ini").get("charge_monitor"), Value("off"));
    EXPECT_EQ(read_bytes("opts.ini"), native_lines("# Configuration\ncharge_monitor=off\n"));
}

TEST(LineSettingsTest, AnExistingFileIsLoadedInFileOrderAndLeftAsItIs) {
    TemporaryFolder folder;
    const std::string path = folder.file("keys.ini");
    const std::string original = native_lines(fixture_bytes("keys_existing.ini"));
    write_bytes(path, original);

    LineSettings keys(path);
    // The constructor may read the file but not tidy it: lines that are no options stay on disk
    // until the first save drops them.
    EXPECT_EQ(read_bytes(path), original);
    EXPECT_EQ(option_names(keys), (std::vector<std::string>{"toggle_charge_monitor", "quit"}));
    EXPECT_EQ(keys.get("toggle_charge_monitor"), Value("ctrl+alt+t"));

    // A save keeps the options in place and drops what is not an option.
    EXPECT_TRUE(keys.setsave("toggle_charge_monitor", Value("shift+win+t")));
    // A changed option keeps its place while a new one goes to the end, so "new" follows "quit" in
    // the file.
    EXPECT_TRUE(keys.setsave("new", Value("last")));
    EXPECT_EQ(read_bytes(path),
              native_lines("# Configuration\ntoggle_charge_monitor=shift+win+t\nquit=shift+win+q\nnew=last\n"));
}

TEST(LineSettingsTest, HeaderLinesComeFromNameVersionAndComments) {
    struct HeaderCase {
        std::optional<std::string> name;
        std::optional<std::string> version;
        std::optional<LineSettings::Header> header;
        std::string file;
    };
    // A version shows only beside a name: "Brenvik" with "1.2" gives "for Brenvik v. 1.2", while
    // "1.2" alone or with an empty name is dropped. Header text is split into lines, and a line is
    // trimmed and given "# " unless it already starts with '#', so " #two" becomes "#two". Blank
    // text and empty text differ: "  \t " still yields a "# " line, "" yields none.
    const HeaderCase cases[] = {
        {"Brenvik", std::nullopt, std::nullopt, "# Configuration for Brenvik\n"},
        {"Brenvik", "1.2", std::nullopt, "# Configuration for Brenvik v. 1.2\n"},
        {std::nullopt, "1.2", std::nullopt, "# Configuration\n"},
        {"", "1.2", std::nullopt, "# Configuration\n"},
        {std::nullopt, std::nullopt, std::string("plain\n# kept\n   indented  \n"),
         "# Configuration\n# plain\n# kept\n# indented\n"},
        {std::nullopt, std::nullopt, std::string("  \t "), "# Configuration\n# \n"},
        {std::nullopt, std::nullopt, std::string(""), "# Configuration\n"},
        {std::nullopt, std::nullopt, std::vector<std::string>{}, "# Configuration\n"},
        {std::nullopt, std::nullopt, std::vector<std::string>{"one", " #two"}, "# Configuration\n# one\n#two\n"},
    };
    for (const HeaderCase& c : cases) {
        // A new folder for each row makes the constructor create the file; one left by the row
        // before would be loaded and keep its old header.
        TemporaryFolder folder;
        const std::string path = folder.file("app.conf");
        const LineSettings store(path, c.name, c.version, c.header);
        EXPECT_EQ(read_bytes(path), native_lines(c.file));
    }

    TemporaryFolder folder;
    // Empty name, version and header are stored as absent, not as empty strings, so code that
    // reads these members has one case to test for.
    LineSettings store(folder.file("a.conf"), "", "", std::string(""));
    EXPECT_FALSE(store.name.has_value());
    EXPECT_FALSE(store.version.has_value());
    EXPECT_FALSE(store.header.has_value());
    EXPECT_FALSE(store._parse_header().has_value());
}

TEST(LineSettingsTest, WithoutAFileArgumentTheStoreUsesConfigConfInTheProgramFolder) {
    LineSettings store;
    // Asserted rather than expected, because the next line dereferences it.
    ASSERT_TRUE(store.configfile.has_value());
    const std::filesystem::path path = common::path_from_utf8(*store.configfile);
    EXPECT_EQ(path.filename(), "config.conf");
    EXPECT_TRUE(std::filesystem::exists(path.parent_path()));
    EXPECT_FALSE(std::filesystem::exists(path)) << "never created";
    EXPECT_TRUE(store.settings->empty());

    // This writes into the real program folder, not a temporary one. The file must be gone by the
    // end, or the check above that it does not exist fails on the next run.
    write_bytes(*store.configfile, "# Configuration\nfrom_program_folder=yes\n");
    const LineSettings loaded;
    // Removed before the check, so a failed expectation leaves nothing behind; the value was
    // already read into memory by the constructor.
    std::filesystem::remove(path);
    EXPECT_EQ(loaded.get("from_program_folder"), Value("yes"));
}

TEST(LineSettingsTest, FileChoicesThatNameNoFileFailWithoutCreatingOne) {
    TemporaryFolder folder;
    ScopedWorkingFolder working(folder.path());
    // An empty name and an empty list of candidates both fail in the constructor, before a file is
    // made.
    EXPECT_EQ(failure_chain(failure_of([] { LineSettings store(""); })), Chain{"TypeError"});
    EXPECT_EQ(failure_chain(failure_of([] { LineSettings store(std::vector<std::string>{}); })), Chain{"TypeError"});
    EXPECT_TRUE(folder.entries().empty());

    // Among candidates the first that exists wins.
    write_bytes(folder.file("second.ini"), "x=1\n");
    const LineSettings store({"first.ini", "second.ini"});
    // The store keeps the candidate as it was given, relative to the working folder, and not as a
    // full path.
    EXPECT_EQ(store.configfile, "second.ini");
    EXPECT_EQ(store.get("x"), Value("1"));
}

// One failing call with its expected result. The chain runs from the outermost failure to the
// innermost: setsave's "Error" comes first, and the lsSetError it wraps follows.
struct FailureCase {
    const char* what;
    std::function<void(LineSettings&)> action;
    Chain chain;
    std::string text;
};

TEST(LineSettingsTest, FailuresAndTheirWrapping) {
    // The length of a chain shows which calls wrapped the failure. A '=' in a name gives one
    // lsSetError from set and an empty name gives two; set_list adds one around a failing item, so
    // " " inside an item gives three. The wrong-length ValueError leaves set_list bare and is
    // wrapped only when the list came through set. The TypeError rows are not wrapped at all.
    const FailureCase cases[] = {
        {"= in a name", [](LineSettings& s) { s.set("a=b", Value("x")); }, {"lsSetError"},
         "No '=' characters allowed in options!"},
        {"empty name", [](LineSettings& s) { s.set("", Value("x")); }, {"lsSetError", "lsSetError"},
         "Empty options are not allowed!"},
        {"spaces only", [](LineSettings& s) { s.set("   ", Value("x")); }, {"lsSetError", "lsSetError"},
         "Empty options are not allowed!"},
        {"line end in a name", [](LineSettings& s) { s.set("a\rb", Value("x")); }, {"lsSetError", "lsSetError"},
         "Line ends are not allowed in options!"},
        {"item of three", [](LineSettings& s) { s.set(list_of({tuple_of({Value("a"), Value("b"), Value("c")})})); },
         {"lsSetError", "ValueError"}, "Expecting list of tuples! [ (opt, val), ... ]"},
        {"set_list alone",
         [](LineSettings& s) { s.set_list(list_of({tuple_of({Value("a"), Value("b"), Value("c")})})); },
         {"ValueError"}, "Expecting list of tuples! [ (opt, val), ... ]"},
        {"= as an element", [](LineSettings& s) { s.set(list_of({Value("=")})); }, {"lsSetError"},
         "No '=' characters allowed in options!"},
        {"= inside an item", [](LineSettings& s) { s.set(list_of({tuple_of({Value("=")})})); },
         {"lsSetError", "lsSetError", "lsSetError"}, "No '=' characters allowed in options!"},
        {"empty name inside an item", [](LineSettings& s) { s.set_list(list_of({tuple_of({Value(" "), Value(1)})})); },
         {"lsSetError", "lsSetError", "lsSetError"}, "Empty options are not allowed!"},
        {"tuple as a name", [](LineSettings& s) { s.set(tuple_of({Value("a")})); }, {"lsSetError", "AttributeError"},
         "'tuple' object has no attribute 'replace'"},
        {"number as a name", [](LineSettings& s) { s.set(Value(5)); }, {"TypeError"},
         "argument of type 'int' is not iterable"},
        {"number as an item", [](LineSettings& s) { s.set_list(list_of({Value(5)})); }, {"TypeError"},
         "object of type 'int' has no len()"},
        {"setsave of an empty name", [](LineSettings& s) { s.setsave("   ", Value("x")); },
         {"Error", "lsSetError", "lsSetError"}, "Empty options are not allowed!"},
        {"setsave of = in a name", [](LineSettings& s) { s.setsave("a=b", Value("x")); }, {"Error", "lsSetError"},
         "No '=' characters allowed in options!"},
    };
    for (const FailureCase& c : cases) {
        TemporaryFolder folder;
        // Each row gets its own store, so the checks below cannot see options set by another row.
        LineSettings store(folder.file("opts.ini"));
        const std::exception_ptr failure = failure_of([&] { c.action(store); });
        EXPECT_EQ(failure_chain(failure), c.chain) << c.what;
        EXPECT_EQ(failure_text(failure), c.text) << c.what;
        // A refused call must leave no trace: "=" and "a" are the names that the rows would leave
        // behind if set stored before it checked.
        EXPECT_FALSE(store.settings->contains("=")) << c.what;
        EXPECT_FALSE(store.settings->contains("a")) << c.what;
    }
}

TEST(LineSettingsTest, SetAndGetInMemory) {
    TemporaryFolder folder;
    LineSettings store(folder.file("opts.ini"));
    // A tab counts as a name in memory, although a name of spaces is refused as empty.
    EXPECT_TRUE(store.set("\t", Value("tab")));
    EXPECT_TRUE(store.set(" padded ", Value(1)));
    EXPECT_TRUE(store.set("nothing"));
    EXPECT_TRUE(store.set("empty", Value("")));
    EXPECT_EQ(store.get("\t"), Value("tab"));
    EXPECT_EQ(store.get(" padded "), Value(1));
    // Names are matched exactly, padding included, so " padded " is not found under "padded" and
    // the default is returned.
    EXPECT_EQ(store.get("padded", Value("default")), Value("default"));
    EXPECT_EQ(store.get("nothing"), Value(""));
    // A stored empty text is a value and wins over the default, which serves only names that are
    // not there.
    EXPECT_EQ(store.get("empty", Value("default")), Value(""));
    EXPECT_EQ(store.get("missing"), Value(""));
    EXPECT_EQ(read_bytes(folder.file("opts.ini")), native_lines("# Configuration\n")) << "set writes nothing";

    // An item of three fails after the items before it are set.
    const auto failure = failure_of([&] {
        // The list is applied item by item without a rollback: "first" and "alone" stay set, the
        // item of three fails, and "never" is not reached.
        store.set(list_of({tuple_of({Value("first"), Value(1)}), list_of({Value("alone")}), Value(),
                           tuple_of({Value("x"), Value("y"), Value("z")}), tuple_of({Value("never"), Value(2)})}));
    });
    EXPECT_TRUE(failure);
    EXPECT_EQ(store.get("first"), Value(1));
    EXPECT_EQ(store.get("alone"), Value(""));
    EXPECT_FALSE(store.settings->contains("never"));

    // Python-like sequences: a text item of two characters is a name and a value.
    EXPECT_TRUE(store.set_list(list_of({Value("kv")})));
    EXPECT_EQ(store.get("k"), Value("v"));
}

TEST(LineSettingsTest, SetsaveWithoutAFileSetsInMemoryOnly) {
    TemporaryFolder folder;
    LineSettings store(folder.file("opts.ini"));
    store.configfile.reset();
    // False here means that nothing was saved, not that the option was refused: the next line
    // finds it in memory.
    EXPECT_FALSE(store.setsave("charge_monitor", Value("on")));
    EXPECT_EQ(store.get("charge_monitor"), Value("on"));
    EXPECT_FALSE(store.save());
    EXPECT_FALSE(store.reload_file());
    EXPECT_FALSE(store.load_file());
    EXPECT_FALSE(store.configfile_create());
    // Unlike the calls above, which return false without a file, this one throws.
    EXPECT_EQ(failure_chain(failure_of([&] { store.configfile_exists(); })), Chain{"TypeError"});
}

TEST(LineSettingsTest, LoadingMergesAndNeverClears) {
    TemporaryFolder folder;
    const std::string path = folder.file("opts.ini");
    write_bytes(path, native_lines("# Configuration\na=1\nb=2\n"));
    LineSettings store(path);
    // The file changes behind the store's back, so the next checks can tell memory from disk.
    write_bytes(path, native_lines("# Configuration\nb=3\nc=4\n"));
    EXPECT_EQ(store.get("c"), Value("")) << "get never reads the file";
    EXPECT_TRUE(store.reload_file());
    // "a" is gone from the file but stays in memory, "b" keeps its place with the new value 3, and
    // "c" is added at the end.
    EXPECT_EQ(option_names(store), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(store.get("a"), Value("1"));
    EXPECT_EQ(store.get("b"), Value("3"));

    // A missing file: nothing read, but it becomes the store's file.
    const std::string other = folder.file("other.ini");
    EXPECT_FALSE(store.load_file(other));
    // The switch happens even though load_file returned false, so the save below writes to
    // other.ini and not to opts.ini.
    EXPECT_EQ(store.configfile, other);
    EXPECT_TRUE(store.save());
    EXPECT_EQ(read_bytes(other), native_lines("# Configuration\na=1\nb=3\nc=4\n"));

    // A null value read from the file is stored as empty text.
    write_bytes(other, native_lines("n=N.\n"));
    EXPECT_TRUE(store.load_file());
    EXPECT_EQ(store.get("n"), Value(""));
    // So it is in a store built on the file, which starts with nothing to merge into.
    const LineSettings fresh(other);
    ASSERT_TRUE(fresh.settings->contains("n"));
    // Looked up in the settings directly, because get also returns empty text for a missing name
    // and could not show the difference.
    EXPECT_EQ(*fresh.settings->find("n"), Value(""));
}

TEST(LineSettingsTest, ALineWithAnEmptyNameStopsLoadingThere) {
    TemporaryFolder folder;
    const std::string path = folder.file("bad.ini");
    write_bytes(path, native_lines(fixture_bytes("empty_name_line.ini")));
    const auto failure = failure_of([&] { LineSettings store(path); });
    EXPECT_EQ(failure_chain(failure), (Chain{"lsSetError", "lsSetError"}));
    EXPECT_EQ(failure_text(failure), "Empty options are not allowed!");

    // The failed constructor above leaves no object to inspect. A store on a good file survives
    // the failed load, which shows that options ahead of the bad line are kept and later ones are
    // not read.
    LineSettings store(folder.file("good.ini"));
    EXPECT_THROW(store.load_file(path), settings_files::lsSetError);
    EXPECT_EQ(store.get("before"), Value("1"));
    EXPECT_FALSE(store.settings->contains("after"));
}

TEST(LineSettingsTest, SaveElsewhereAndHeaderOnlyFiles) {
    TemporaryFolder folder;
    const std::string path = folder.file("opts.ini");
    LineSettings store(path, "App");
    store.set("a", Value(true));
    EXPECT_TRUE(store.save(folder.file("copy.ini")));
    // Saving to another path is a one-off copy; load_file and configfile_create, given a path,
    // make it the store's own file.
    EXPECT_EQ(store.configfile, path);
    // A value that is not text is written in an encoded form that fits on one line, and reading it
    // back gives a boolean again, not the text.
    EXPECT_EQ(read_bytes(folder.file("copy.ini")), native_lines("# Configuration for App\na=I01(ls_nl).\n"));
    EXPECT_EQ(store.read_file_noset(folder.file("copy.ini")).find("a")->as_bool(), true);

    EXPECT_TRUE(store.save());
    // Called after a save on purpose: the file then holds "a", and creating it again cuts it back
    // to the header while memory keeps the option.
    EXPECT_TRUE(store.configfile_create());
    EXPECT_EQ(read_bytes(path), native_lines("# Configuration for App\n"));
    EXPECT_EQ(store.get("a"), Value(true)) << "memory keeps the options";

    store.configfile = folder.file("missing.ini");
    // With false the call just reports; with true it creates the missing file and then reports
    // that it exists.
    EXPECT_FALSE(store.configfile_exists(false));
    EXPECT_FALSE(std::filesystem::exists(common::path_from_utf8(*store.configfile)));
    EXPECT_TRUE(store.configfile_exists(true));
    EXPECT_TRUE(std::filesystem::exists(common::path_from_utf8(*store.configfile)));

    EXPECT_TRUE(store.configfile_create(folder.file("fresh.ini")));
    EXPECT_EQ(store.configfile, folder.file("fresh.ini"));
}

TEST(LineSettingsTest, ReadingAFolderGivesNoOptions) {
    TemporaryFolder folder;
    LineSettings store(folder.file("opts.ini"));
    // A folder and a missing file both read as no options, without a failure, and load_file
    // reports the folder as false.
    EXPECT_TRUE(store.read_file_noset(common::path_to_utf8(folder.path())).empty());
    EXPECT_TRUE(store.read_file_noset(folder.file("missing.ini")).empty());
    EXPECT_FALSE(store.load_file(common::path_to_utf8(folder.path())));
}

TEST(LineSettingsTest, ValuesOfEveryKindSurviveASaveAndALoad) {
    TemporaryFolder folder;
    const std::string path = folder.file("all.ini");
    LineSettings store(path);
    // Values that a plain name=value line could spoil: a line end would split the value, and
    // "a\rinjected=1" could come back as a second option. "x " would lose its space to trimming,
    // "N. Smith" starts like the null value "N.", and 1 << 40 (1099511627776) does not fit in 32
    // bits.
    const std::vector<std::pair<std::string, Value>> values = {
        {"text", Value("shift+win+c")},
        {"lines", Value("a\nb")},
        {"carriage", Value("a\rinjected=1")},
        {"trailing", Value("x ")},
        {"name_like", Value("N. Smith")},
        {"flag", Value(false)},
        {"count", Value(-3)},
        {"big", Value(std::int64_t{1} << 40)},
        {"ratio", Value(0.25)},
        {"items", list_of({Value("caf\u00e9"), tuple_of({Value(1), Value()}), map_of({})})},
    };
    for (const auto& [name, value] : values) {
        store.set(name, value);
    }
    ASSERT_TRUE(store.save());
    const LineSettings loaded(path);
    EXPECT_FALSE(loaded.settings->contains("injected"));
    for (const auto& [name, value] : values) {
        EXPECT_EQ(loaded.get(name).repr(), value.repr()) << name;
        // The kind is checked as well, so that a number has to come back as a number and not as
        // text that looks like one.
        EXPECT_EQ(loaded.get(name).kind(), value.kind()) << name;
    }
}

TEST(LineSettingsTest, ConfpatMatchesAHeaderNamingAnApplication) {
    std::smatch match;
    // Kept in a named variable because the match holds iterators into the string; regex_match does
    // not accept a temporary here. The first group takes the rest of the line, version included.
    const std::string line = "# Configuration for Brenvik v. 1";
    ASSERT_TRUE(std::regex_match(line, match, LineSettings::confpat()));
    EXPECT_EQ(match[1], "Brenvik v. 1");
    EXPECT_EQ(settings_files::ISO8601, "%Y-%m-%dT%H:%M:%SZ");
    EXPECT_EQ(settings_files::NoValue.str(), "<No Value>");
}

}  // namespace
}  // namespace settings_files_test
