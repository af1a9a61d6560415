/*
 * Checks the questions that can be put to a store without changing it: reading an option as a
 * truth value, membership, lookup by subscript, searching listings, text forms, comparison and
 * ordering. Most tests are tables whose rows are turned into stores by store_of() or plain
 * mappings by options_of(), and then compared with the expected answers. Expected values are often
 * compared as text through shown(), because equality between values crosses kinds and would let
 * true pass for 1. The last test ties the comparison to a saved file.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "settings_files/line_settings.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

using Options = std::vector<OptionMap::Entry>;

// Builds a bare mapping with no store and no file behind it, for operands that are not stores.
OptionMap options_of(const Options& entries) {
    OptionMap options;
    for (const auto& [name, value] : entries) {
        options.set(name, value);
    }
    return options;
}

std::vector<std::string> shown_all(const std::vector<Value>& values) {
    std::vector<std::string> texts;
    for (const Value& value : values) {
        texts.push_back(shown(value));
    }
    return texts;
}

std::vector<std::string> shown_all(const Options& entries) {
    std::vector<std::string> texts;
    for (const auto& [name, value] : entries) {
        texts.push_back(name + "=" + shown(value));
    }
    return texts;
}

// Every test builds its stores over files of its own folder.
class LineSettingsQueriesTest : public ::testing::Test {
protected:
    // The counter gives each store a file of its own, store1.ini, store2.ini and so on. With a
    // shared name, two stores in one test would work on the same file.
    LineSettings store_of(const Options& entries) {
        LineSettings store(folder_.file("store" + std::to_string(++made_) + ".ini"));
        for (const auto& [name, value] : entries) {
            store.set(name, value);
        }
        return store;
    }

    TemporaryFolder folder_;
    // Starts at 0 in each test, because GoogleTest builds a new fixture object for every one.
    int made_ = 0;
};

// The same moment as a date and as a date-time, for the row that expects them to differ. The
// second is built from the first, so their order must stay.
const Date new_year{2024, 1, 1};
const DateTime new_year_midnight{new_year};

TEST_F(LineSettingsQueriesTest, GetBoolReadsWordsNumbersAndDatesAndAnswersTheDefaultUnchanged) {
    struct Case {
        const char* why;
        Value stored;  // null: the option is missing
        Value default_value;
        bool strict;
        Value expected;
    };
    // A text that is neither a true nor a false word. When it comes back as it is, the default was
    // handed out without being turned into a truth value.
    const Value maybe("maybe");
    // Words are matched without regard to case but as a whole, so "off " with its blank is no
    // false word. Strict mode decides only what happens to a text that is no known word: "enabled"
    // gives the default when strict, while "maybe" counts as true when not. An empty text is false
    // in both modes. Zero and the date get an ordinary truth value even when strict.
    const Case cases[] = {
        {"missing: the default in its own kind", Value(), maybe, false, maybe},
        {"missing: a null default", Value(), Value(), true, Value()},
        {"an upper-case false word", Value("OFF"), maybe, false, Value(false)},
        {"a mixed-case false word, strict", Value("No"), maybe, true, Value(false)},
        {"a mixed-case true word, strict", Value("YeS"), maybe, true, Value(true)},
        {"the digit one, strict", Value("1"), maybe, true, Value(true)},
        {"another text", maybe, Value(false), false, Value(true)},
        {"another text, strict: the default", Value("enabled"), maybe, true, maybe},
        {"empty text beats a true default", Value(""), Value(true), false, Value(false)},
        {"empty text beats a true default, strict", Value(""), Value(true), true, Value(false)},
        {"a blank after the word", Value("off "), Value(false), false, Value(true)},
        {"a blank after the word, strict", Value("off "), maybe, true, maybe},
        {"zero", Value(0), Value(true), true, Value(false)},
        {"a fraction", Value(0.5), Value(false), false, Value(true)},
        {"false itself", Value(false), Value(true), false, Value(false)},
        {"a date", Value(new_year), Value(false), true, Value(true)},
        {"an empty list", list_of({}), Value(true), false, Value(false)},
    };
    for (const Case& c : cases) {
        LineSettings store = store_of({});
        // A null in the table means that the option is not set at all, so a row cannot stand for a
        // stored null.
        if (!c.stored.is_null()) {
            store.set("option", c.stored);
        }
        EXPECT_EQ(shown(store.get_bool("option", c.default_value, c.strict)), shown(c.expected)) << c.why;
    }

    // The plain truth-value form.
    const LineSettings store = store_of({{"on", Value("On")}, {"other", Value("x")}});
    EXPECT_FALSE(store.get_bool("missing"));
    EXPECT_TRUE(store.get_bool("missing", true));
    EXPECT_TRUE(store.get_bool("on", false, true));
    // The text "x" is no known word, so strict mode hands out the default, false here and true in
    // the next line. Without strict it would count as true.
    EXPECT_FALSE(store.get_bool("other", false, true));
    EXPECT_TRUE(store.get_bool("other", true, true));
}

TEST_F(LineSettingsQueriesTest, MembershipIsExactForNamesAndWholeValuesForValues) {
    const std::string path = folder_.file("spaced.ini");
    write_bytes(path, native_lines("# Configuration\n  spaced  =on\nCount=1\ntext=shift+win+c\n"));
    // Constructing the store reads the file. The blanks around a name are part of it, and Count=1
    // is held as text.
    LineSettings store(path);
    store.set("flag", Value(true));

    EXPECT_TRUE(store.has_option("  spaced  "));
    EXPECT_FALSE(store.has_option("spaced"));
    EXPECT_FALSE(store.has_option("count"));
    EXPECT_TRUE(store.has_option("Count"));

    EXPECT_TRUE(store.has_value(Value("shift+win+c")));
    EXPECT_FALSE(store.has_value(Value("win")));
    // Equality crosses number kinds, so 1 finds the stored true although no number 1 is stored.
    EXPECT_TRUE(store.has_value(Value(1)));    // finds the stored true
    EXPECT_TRUE(store.has_value(Value(1.0)));  // and the stored true
    EXPECT_FALSE(store.has_value(Value(2)));
    EXPECT_TRUE(store.has_value(Value("1")));  // the file's Count=1 is the text "1"

    // A list value is compared too, not refused.
    store.set("list", list_of({Value(1), Value("a")}));
    // The same equality holds inside a list, where 1.0 matches 1. A list that is only the
    // beginning of the stored one does not match.
    EXPECT_TRUE(store.has_value(list_of({Value(1.0), Value("a")})));
    EXPECT_FALSE(store.has_value(list_of({Value(1)})));
}

TEST_F(LineSettingsQueriesTest, SubscriptAnswersTheStoredValueOrFailsNamingTheOption) {
    LineSettings store = store_of({{"empty", Value("")}, {"count", Value(3)}});
    // An empty text is a stored value and must not be treated as a missing option.
    EXPECT_EQ(shown(store["empty"]), shown(Value("")));
    // The same address shows that the subscript gives access to the stored value itself and not to
    // a copy.
    EXPECT_EQ(&store["count"], store.settings->find("count"));

    const struct {
        const char* name;
        const char* message;
    } missing[] = {
        {"nope", "Option not found: 'nope'"},
        {"it's", "Option not found: \"it's\""},
        {"", "Option not found: ''"},
    };
    for (const auto& m : missing) {
        const std::exception_ptr failure = failure_of([&] { (void)store[m.name]; });
        EXPECT_EQ(failure_chain(failure), (std::vector<std::string>{"KeyError"})) << m.name;
        EXPECT_EQ(failure_text(failure), m.message);
    }
}

TEST_F(LineSettingsQueriesTest, ListingsSearchTheTextOfNamesValuesAndLines) {
    const LineSettings store = store_of({
        {"charge_monitor", Value("off")},
        {"Level", Value(50)},
        {"half", Value(0.5)},
        {"flag", Value(true)},
        {"zero", Value(0)},
        {"when", Value(new_year)},
    });
    // One query with the answers expected from each of the three listings.
    struct Case {
        Value query;
        std::vector<std::string> options;
        std::vector<std::string> values;
        std::vector<std::string> settings;
    };
    // list_options searches the name, list_values the text of the value, and list_settings the
    // line made of name, "=" and value. Only list_settings also accepts an option whose value
    // equals the query, so false finds nothing among the values but finds zero among the settings.
    // A null or empty query lists everything.
    const Case cases[] = {
        {Value(),
         {"charge_monitor", "Level", "half", "flag", "zero", "when"},
         {"str 'off'", "int 50", "float 0.5", "bool True", "int 0", "date datetime.date(2024, 1, 1)"},
         {"charge_monitor=str 'off'", "Level=int 50", "half=float 0.5", "flag=bool True", "zero=int 0",
          "when=date datetime.date(2024, 1, 1)"}},
        {Value(""),
         {"charge_monitor", "Level", "half", "flag", "zero", "when"},
         {"str 'off'", "int 50", "float 0.5", "bool True", "int 0", "date datetime.date(2024, 1, 1)"},
         {"charge_monitor=str 'off'", "Level=int 50", "half=float 0.5", "flag=bool True", "zero=int 0",
          "when=date datetime.date(2024, 1, 1)"}},
        // Case-sensitive: "level" is not "Level".
        {Value("level"), {}, {}, {}},
        // The number 5 searches "5": a number stays a number in the values.
        {Value(5), {}, {"int 50", "float 0.5"}, {"Level=int 50", "half=float 0.5"}},
        // The line spans name, "=" and value.
        {Value("monitor=of"), {}, {}, {"charge_monitor=str 'off'"}},
        {Value("g=Tr"), {}, {}, {"flag=bool True"}},
        // The text "True" occurs in flag's line; true equals no other value here.
        {Value(true), {}, {"bool True"}, {"flag=bool True"}},
        // "False" occurs in no line, but false equals the stored 0.
        {Value(false), {}, {}, {"zero=int 0"}},
        // A date searches its text form.
        {Value(new_year), {}, {"date datetime.date(2024, 1, 1)"}, {"when=date datetime.date(2024, 1, 1)"}},
        {Value("2024-01"), {}, {"date datetime.date(2024, 1, 1)"}, {"when=date datetime.date(2024, 1, 1)"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.list_options(c.query), c.options) << shown(c.query);
        EXPECT_EQ(shown_all(store.list_values(c.query)), c.values) << shown(c.query);
        // The kind and the quotes come from shown_all() and are not searched: "monitor=of" matches
        // because the line reads charge_monitor=off.
        EXPECT_EQ(shown_all(store.list_settings(c.query)), c.settings) << shown(c.query);
    }

    // Equal to a value without occurring in its line: the whole number 1 and a stored 1.0.
    const LineSettings fraction = store_of({{"n", Value(1.0)}, {"m", Value(2.5)}});
    // The line n=1.0 does not contain "True"; the option is found because true equals 1.0. The
    // value 2.5 matches neither way.
    EXPECT_EQ(shown_all(fraction.list_settings(Value(true))), (std::vector<std::string>{"n=float 1.0"}));
    EXPECT_EQ(fraction.list_options(Value("n")), (std::vector<std::string>{"n"}));
}

TEST_F(LineSettingsQueriesTest, TruthAndTextForms) {
    LineSettings store = store_of({});
    // A store counts as true when it holds at least one option; having a file makes no difference.
    EXPECT_FALSE(static_cast<bool>(store));
    store.configfile.reset();
    EXPECT_EQ(store.repr(), "LineSettings('<No File>', {})");
    // An empty path is shown like no path at all.
    store.configfile = "";
    EXPECT_EQ(store.repr(), "LineSettings('<No File>', {})");
    EXPECT_EQ(store.str(), "{}");

    store.set("charge_monitor", Value("off"));
    EXPECT_TRUE(static_cast<bool>(store));
    EXPECT_EQ(store.str(), "{'charge_monitor': 'off'}");
    store.set("it's", Value(""));
    store.set("level", Value(50));
    store.set("keys", list_of({Value("a"), tuple_of({Value(1)})}));
    // Only the name is set for the text form; nothing is saved to this path afterwards.
    store.configfile = "C:\\opts.ini";
    // Backslashes are escaped in the result, so the single one in the path appears as two, and as
    // four in this literal. A name with an apostrophe gets double quotes, and a tuple of one keeps
    // its comma.
    EXPECT_EQ(store.repr(),
              "LineSettings('C:\\\\opts.ini', {'charge_monitor': 'off', \"it's\": '', 'level': 50, "
              "'keys': ['a', (1,)]})");

    // An empty text still makes an option.
    LineSettings blank = store_of({{"x", Value("")}});
    EXPECT_TRUE(static_cast<bool>(blank));
}

TEST_F(LineSettingsQueriesTest, ContentComparisonsOfTwoGivenSides) {
    // The last three members are the answers of compare_opts, compare_vals and compare_settings,
    // in this order.
    struct Case {
        const char* why;
        Options first;
        Options second;
        bool opts;
        bool vals;
        bool settings;
    };
    const Value one(1);
    // Order never matters, and numbers are equal across kinds, but a text is no number and a date
    // no date-time. compare_vals depends on which side comes first: {a=1} against {a=1, b=1} is
    // true, the other way round it is false, because b is missing from the second side. Swapped
    // values do not match either, as a value is compared under its own name.
    const Case cases[] = {
        {"the same", {{"a", one}, {"b", Value("x")}}, {{"a", one}, {"b", Value("x")}}, true, true, true},
        {"another order", {{"a", one}, {"b", Value("x")}}, {{"b", Value("x")}, {"a", one}}, true, true, true},
        {"both empty", {}, {}, true, true, true},
        {"values differ", {{"a", one}, {"b", Value("x")}}, {{"a", one}, {"b", Value("y")}}, true, false, false},
        {"names differ", {{"a", one}}, {{"b", one}}, false, false, false},
        // The second side's extra option only adds a value both sides already hold.
        {"an extra option on the second side", {{"a", one}}, {{"a", one}, {"b", one}}, false, true, false},
        {"an extra option with a new value on the second side", {{"a", one}}, {{"a", one}, {"b", Value(2)}}, false,
         false, false},
        {"an extra option on the first side", {{"a", one}, {"b", one}}, {{"a", one}}, false, false, false},
        {"numbers across kinds", {{"a", one}, {"b", Value(0)}}, {{"a", Value(true)}, {"b", Value(0.0)}}, true, true,
         true},
        {"a text is no number", {{"a", one}}, {{"a", Value("1")}}, true, false, false},
        {"a date is no date-time", {{"a", Value(new_year)}}, {{"a", Value(new_year_midnight)}}, true, false, false},
        {"the same distinct values, swapped", {{"a", one}, {"b", Value(2)}}, {{"a", Value(2)}, {"b", one}}, true, false,
         false},
        {"equal lists", {{"a", list_of({one, Value("x")})}}, {{"a", list_of({Value(1.0), Value("x")})}}, true, true,
         true},
        {"lists that differ", {{"a", list_of({one})}}, {{"a", list_of({Value(2)})}}, true, false, false},
        {"equal maps and tuples holding lists",
         {{"m", map_of({{Value("k"), list_of({one})}})}, {"t", tuple_of({list_of({})})}},
         {{"t", tuple_of({list_of({})})}, {"m", map_of({{Value("k"), list_of({Value(true)})}})}}, true, true, true},
        {"a list and the same list twice", {{"a", list_of({one})}, {"b", list_of({one})}},
         {{"a", list_of({one})}, {"b", list_of({Value(2)})}}, true, false, false},
        {"a list is no tuple", {{"a", list_of({one})}}, {{"a", tuple_of({one})}}, true, false, false},
    };
    // Has an option that occurs in no row. If the form with two operands looked at the store it is
    // called on, the answers would come out wrong.
    const LineSettings unrelated = store_of({{"own", Value("ignored")}});
    for (const Case& c : cases) {
        const OptionMap first = options_of(c.first);
        const OptionMap second = options_of(c.second);
        EXPECT_EQ(unrelated.compare_opts(first, second), c.opts) << c.why;
        EXPECT_EQ(unrelated.compare_vals(first, second), c.vals) << c.why;
        EXPECT_EQ(unrelated.compare_settings(first, second), c.settings) << c.why;
        // The one-operand form compares the store itself; == is compare_settings.
        const LineSettings store = store_of(c.first);
        EXPECT_EQ(store.compare_opts(second), c.opts) << c.why;
        EXPECT_EQ(store.compare_vals(second), c.vals) << c.why;
        EXPECT_EQ(store == second, c.settings) << c.why;
        // This operand is a store with a different file, so the path must not count in the
        // comparison.
        EXPECT_EQ(store != store_of(c.second), !c.settings) << c.why;
    }
}

TEST_F(LineSettingsQueriesTest, OperandsAreStoresMappingsOrTheStoreItself) {
    const LineSettings store = store_of({{"a", Value(1)}, {"b", Value("x")}});
    // Differs from the first store in order and in the kind of a, true instead of 1, and must
    // still be equal.
    const LineSettings same = store_of({{"b", Value("x")}, {"a", Value(true)}});
    const Value mapping = map_of({{Value("a"), Value(1.0)}, {Value("b"), Value("x")}});
    // A mapping held in a value may have names that are no texts: 1 is not the option "1".
    const LineSettings named_one = store_of({{"1", Value("x")}});
    const Value number_named = map_of({{Value(1), Value("x")}});

    EXPECT_TRUE(store == same);
    EXPECT_TRUE(store == mapping);
    // The mapping stands on the left here, so the comparison must work with the store as the right
    // operand too.
    EXPECT_TRUE(*store.settings == store);
    // NoValue as the operand stands for the store itself.
    EXPECT_TRUE(store.compare_settings(NoValue));
    EXPECT_TRUE(store.compare_settings(same, mapping));
    EXPECT_TRUE(store.compare_settings(mapping, *same.settings));
    EXPECT_TRUE(named_one.compare_vals(number_named, number_named));
    // The number 1 and the text "1" are equal neither as names nor as values.
    EXPECT_FALSE(named_one.compare_opts(number_named));
    EXPECT_FALSE(named_one == number_named);
    EXPECT_TRUE(named_one.compare_vals(map_of({{Value("1"), Value("x")}})));

    // The sides come straight from the operands: later changes show.
    LineSettings changing = store_of({{"a", Value(1)}});
    // Taken before the change below, to find out whether the sides are copies.
    const auto [own, other] = changing._get_compare_args(same);
    changing.set("c", Value(3));
    // The side had one option when it was taken; the 2 shows that it refers to the live mapping.
    // The other side has had two from the start.
    EXPECT_EQ(own.size(), 2u);
    EXPECT_EQ(other.size(), 2u);
    EXPECT_EQ(&changing.items(), changing.settings.get());
}

TEST_F(LineSettingsQueriesTest, ComparisonsWithAValueThatHoldsNoMappingFail) {
    const LineSettings store = store_of({{"a", Value(1)}});
    const Value number(1);
    const Value text("a=1");
    // An operand without a mapping makes even == and != throw, where they could have answered that
    // the two differ. A null value is refused as well, unlike NoValue, and the message ends with
    // the kind that was passed.
    const struct {
        const char* why;
        std::function<void()> compare;
        const char* message;
    } cases[] = {
        {"==", [&] { (void)(store == number); }, "Expecting LineSettings or LineSettings.settings, got: int"},
        {"!=", [&] { (void)(store != text); }, "Expecting LineSettings or LineSettings.settings, got: str"},
        {"compare_opts", [&] { (void)store.compare_opts(list_of({})); },
         "Expecting LineSettings or LineSettings.settings, got: list"},
        {"compare_vals second", [&] { (void)store.compare_vals(store, Value()); },
         "Expecting LineSettings or LineSettings.settings, got: NoneType"},
        {"compare_settings first", [&] { (void)store.compare_settings(Value(new_year), store); },
         "Expecting LineSettings or LineSettings.settings, got: date"},
    };
    for (const auto& c : cases) {
        const std::exception_ptr failure = failure_of(c.compare);
        EXPECT_EQ(failure_chain(failure), (std::vector<std::string>{"TypeError"})) << c.why;
        EXPECT_EQ(failure_text(failure), c.message) << c.why;
    }

    // The ordering operators refuse with texts of their own, the operand left out among them.
    const struct {
        // The last row shows that ordering does not take NoValue for the store itself, as
        // compare_settings() does.
        const char* why;
        std::function<void()> order;
        const char* message;
    } ordering[] = {
        {"<", [&] { (void)(store < number); }, "__lt__ only compares settings_files instances or dicts."},
        {">", [&] { (void)(store > number); }, "__lt__ only compares LineSettings instances or dicts."},
        {"<=", [&] { (void)(store <= text); }, "__lt__ only compares settings_files instances or dicts."},
        {">=", [&] { (void)(store >= number); }, "__lt__ only compares settings_files instances or dicts."},
        {"< NoValue", [&] { (void)(store < NoValue); }, "__lt__ only compares settings_files instances or dicts."},
    };
    for (const auto& c : ordering) {
        const std::exception_ptr failure = failure_of(c.order);
        // Must come before the rethrow: passing an empty exception pointer to rethrow_exception()
        // is undefined behaviour.
        ASSERT_TRUE(failure) << c.why;
        EXPECT_THROW(std::rethrow_exception(failure), lsCompareError) << c.why;
        EXPECT_EQ(failure_text(failure), c.message) << c.why;
    }
}

TEST_F(LineSettingsQueriesTest, OrderingLooksAtSizesAndAddsEqualContentForOrEqual) {
    struct Case {
        const char* why;
        Options left;
        Options right;
        bool less, greater, less_or_equal, greater_or_equal, equal;
    };
    const Value one(1);
    // < and > look only at the number of options, while <= and >= are also true for equal content.
    // So {a=1} and {b=1} are not ordered at all: the sizes are the same and the content differs,
    // and each of the four operators answers false. A caller must not read a false < as a true >=.
    const Case cases[] = {
        {"same size, other content", {{"a", one}}, {{"b", one}}, false, false, false, false, false},
        {"same content", {{"a", one}, {"b", Value(2)}}, {{"b", Value(2.0)}, {"a", one}}, false, false, true, true,
         true},
        {"fewer options, unrelated", {{"a", one}}, {{"x", Value("y")}, {"z", Value("w")}}, true, false, true, false,
         false},
        {"more options", {{"a", one}, {"b", one}}, {{"a", one}}, false, true, false, true, false},
        {"same lists", {{"a", list_of({one})}}, {{"a", list_of({Value(true)})}}, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        const LineSettings left = store_of(c.left);
        const LineSettings right = store_of(c.right);
        // The right side also as a bare mapping. The operators below take the store and the
        // mapping in turn, so both kinds of operand are covered.
        const OptionMap right_options = options_of(c.right);
        EXPECT_EQ(left < right, c.less) << c.why;
        EXPECT_EQ(left > right_options, c.greater) << c.why;
        EXPECT_EQ(left <= right, c.less_or_equal) << c.why;
        EXPECT_EQ(left >= right_options, c.greater_or_equal) << c.why;
        EXPECT_EQ(left == right, c.equal) << c.why;
        EXPECT_EQ(left != right, !c.equal) << c.why;
    }
}

TEST_F(LineSettingsQueriesTest, AStoreWithListsAndMappingsMatchesItsOwnFile) {
    // What the saved-state check asks: the store against the options read back from its file.
    LineSettings store = store_of({});
    store.set("keys", list_of({Value("shift+win+c"), Value(2)}));
    // A mapping that holds a number and an empty list, so that nesting and emptiness go through
    // the file too.
    store.set("window", map_of({{Value("x"), Value(10)}, {Value("y"), list_of({})}}));
    store.set("plain", Value("off"));
    ASSERT_TRUE(store.save());

    // The list and the mapping must come back from the file equal to the ones in memory; the text
    // of a list would not equal a list.
    EXPECT_TRUE(store.compare_settings(store.read_file_noset()));
    store.set("keys", list_of({Value("shift+win+c")}));
    // The file still holds the list with the 2 in it. That the answer is false also shows that
    // reading the file did not overwrite the store's options, which would have made both sides
    // equal.
    EXPECT_FALSE(store.compare_settings(store.read_file_noset()));
}

}  // namespace
}  // namespace settings_files_test
