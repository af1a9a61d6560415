#include "settings_files/yaml_format.h"

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/format.h"
#include "common/utf.h"
#include "settings_files/allocation_counter.h"
#include "settings_files/fuzz/yaml_properties.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

const settings_files::SettingsFormat& yaml() {
    return settings_files::yaml_format();
}

Value load(const std::string& text, const FormatOptions& options = {}) {
    return yaml().load(text, options);
}
std::string dump(const Map& data, const FormatOptions& options = {}) {
    return yaml().dump(data, options);
}

// The value of "v" in a one-line document.
Value value_of(const std::string& yaml_text) {
    return load("v: " + yaml_text + "\n").as_map().find(Value("v"))[0];
}

// Texts that a plain scalar would turn into something else, break or lose.
const std::vector<std::string>& tricky_texts() {
    static const std::vector<std::string> texts = [] {
        // clang-format off
        std::vector<std::string> texts{
            "off", "Yes", "NO", "on", "y", "n", "true", "123", "-17", "0x1F", "0o17", "017", "0b101", "1_000", "1:30",
            "2.0", "1e5", ".5", ".inf", "-.inf", ".nan", "null", "~", "", "2001-01-01", "2001-01-01 10:00:00",
            "2001-1-1 1:00:00Z", "99999999999999999999", "<<", "=", "-", "- a", "a: b", "a:", ":a", "#c", "a #c",
            "a#c", " lead", "trail ", "tab\there", "line\nbreak", "cr\rhere", "crlf\r\nhere", "\001ctl",
            "del\177", "\303\251 \303\274", "\302\205nel", "nb\302\240sp", "ls\342\200\250ps\342\200\251",
            "\357\273\277bom", "\357\277\276", "\360\237\277\277", "\360\237\231\202", "[x]", "{x}", "a,b",
            "'q'", "\"dq\"", "back\\slash", "...", "---", "!tag", "&anchor", "*alias", "%pct", "@at", "`tick",
            "|pipe", ">fold", "? q", "it's", "1.2.3", "Yes we can", "a: b: c", "a:b", "0:30", "x-y", "a\"b",
            "~x", "=x", "<x", "a?b", "a&b*c", "C:\\path\\file", "http://host/x?y=1#z"};
        // clang-format on
        texts.push_back(std::string("nul\0byte", 8));
        texts.push_back(std::string(2000, 'k'));
        return texts;
    }();
    return texts;
}

TEST(YamlFormat, EveryValueKindReadsBackEqualInOrder) {
    Map data{
        {Value("text"), Value("plain words")},
        {Value("null"), Value()},
        {Value("true"), Value(true)},
        {Value("false"), Value(false)},
        {Value("int"), Value(42)},
        {Value("min"), Value(std::numeric_limits<std::int64_t>::min())},
        {Value("max"), Value(std::numeric_limits<std::int64_t>::max())},
        {Value("two"), Value(2.0)},
        {Value("tenth"), Value(0.1)},
        {Value("big"), Value(1e16)},
        {Value("small"), Value(1.5e-7)},
        {Value("negative zero"), Value(-0.0)},
        {Value("inf"), Value(std::numeric_limits<double>::infinity())},
        {Value("-inf"), Value(-std::numeric_limits<double>::infinity())},
        {Value("nan"), Value(std::numeric_limits<double>::quiet_NaN())},
        {Value("date"), Value(Date{2001, 1, 1})},
        {Value("naive"), Value(DateTime{Date{2024, 1, 5}, 10, 0, 0, 0, {}})},
        {Value("utc"), Value(DateTime{Date{2024, 1, 5}, 10, 0, 0, 0, 0})},
        {Value("east"), Value(DateTime{Date{9999, 12, 31}, 23, 59, 59, 999'999, 330})},
        {Value("west"), Value(DateTime{Date{1, 1, 1}, 0, 0, 0, 1, -30})},
        {Value("list"), list_of({Value(1), Value("two"), list_of({}), map_of({})})},
        {Value("nested"), list_of({map_of({{Value("a"), Value(1)}, {Value("b"), list_of({Value(2)})}}),
                                   list_of({list_of({Value("deep")}), Value()})})},
        {Value("map"), map_of({{Value("z"), Value(1)}, {Value("a"), map_of({{Value("m"), Value()}})}})},
        {Value(7), Value("int key")},
        {Value(false), Value("bool key")},
        {Value(), Value("null key")},
        {Value(2.5), Value("float key")},
        {Value(Date{2020, 2, 29}), Value("date key")},
    };
    Map texts_as_values;
    Map texts_as_keys;
    for (std::size_t index = 0; index < tricky_texts().size(); ++index) {
        texts_as_values.set(Value("t" + std::to_string(index)), Value(tricky_texts()[index]));
        texts_as_keys.set(Value(tricky_texts()[index]), Value(static_cast<int>(index)));
    }
    data.set(Value("texts"), Value(texts_as_values));
    data.set(Value("keys"), Value(texts_as_keys));

    const std::string written = dump(data);
    const Value read = load(written);
    ASSERT_TRUE(read.is(settings_files::Kind::map)) << written;
    EXPECT_EQ(shown(read), shown(Value(data))) << written;
    // Text by text, so a failure names the text.
    const Map& read_texts = read.as_map().find(Value("texts"))->as_map();
    for (std::size_t index = 0; index < tricky_texts().size(); ++index) {
        const Value* text = read_texts.find(Value("t" + std::to_string(index)));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(shown(*text), shown(Value(tricky_texts()[index]))) << written;
    }
}

TEST(YamlFormat, WritesAsciiBlockStyleWithPlainScalarsAndQuotesOnlyWhatNeedsIt) {
    const Map data{
        {Value("name"), Value("Brenvik")},
        {Value("switch"), Value("off")},
        {Value("count"), Value("123")},
        {Value("ratio"), Value(2.0)},
        {Value("huge"), Value(1e16)},
        {Value("none"), Value(std::numeric_limits<double>::infinity())},
        {Value("day"), Value(Date{2001, 1, 1})},
        {Value("day text"), Value("2001-01-01")},
        {Value("at"), Value(DateTime{Date{2024, 1, 5}, 10, 0, 0, 500'000, 0})},
        {Value("pair"), tuple_of({Value(1), Value("a: b")})},
        {Value("items"), list_of({map_of({{Value("k"), Value(true)}, {Value("l"), Value()}}),
                                  list_of({Value(1), Value(2)}), list_of({})})},
        {Value("sub"), map_of({{Value("x"), map_of({})}})},
        {Value("caf\u00e9"), Value("na\u00efve \u2028 \U0001F600")},
    };
    EXPECT_EQ(dump(data),
              "name: Brenvik\n"
              "switch: \"off\"\n"
              "count: \"123\"\n"
              "ratio: 2.0\n"
              "huge: 1.0e+16\n"
              "none: .inf\n"
              "day: 2001-01-01\n"
              "day text: \"2001-01-01\"\n"
              "at: 2024-01-05 10:00:00.500000+00:00\n"
              "pair:\n"
              "  - 1\n"
              "  - \"a: b\"\n"
              "items:\n"
              "  - k: true\n"
              "    l: null\n"
              "  - - 1\n"
              "    - 2\n"
              "  - []\n"
              "sub:\n"
              "  x: {}\n"
              "\"caf\\xE9\": \"na\\xEFve \\L \\U0001F600\"\n");
    EXPECT_EQ(dump(Map{}), "{}\n");
}

TEST(YamlFormat, PlainScalarsResolveTheYaml11Way) {
    const struct {
        const char* text;
        Value expected;
    } cases[] = {
        {"~", Value()},
        {"", Value()},
        {"Null", Value()},
        {"yes", Value(true)},
        {"On", Value(true)},
        {"TRUE", Value(true)},
        {"off", Value(false)},
        {"No", Value(false)},
        {"oFF", Value("oFF")},
        {"y", Value("y")},
        {"0", Value(0)},
        {"-17", Value(-17)},
        {"+1_000", Value(1000)},
        {"0x1F", Value(31)},
        {"-0x_1f", Value(-31)},
        {"0o17", Value(15)},
        {"017", Value(15)},
        {"0b1010", Value(10)},
        {"190:20:30", Value(685230)},
        {"-9223372036854775808", Value(std::numeric_limits<std::int64_t>::min())},
        {"08", Value("08")},
        {"1.5", Value(1.5)},
        {"1.", Value(1.0)},
        {".5", Value(0.5)},
        {"-1_0.2_5", Value(-10.25)},
        {"1.0e+16", Value(1e16)},
        {"1e3", Value(1000.0)},
        {"2E-2", Value(0.02)},
        {"190:20:30.15", Value(685230.15)},
        {"-.inf", Value(-std::numeric_limits<double>::infinity())},
        {".NaN", Value(std::numeric_limits<double>::quiet_NaN())},
        {"1.2.3", Value("1.2.3")},
        {"2001-12-14", Value(Date{2001, 12, 14})},
        {"2001-12-14t21:59:43.10-05:00", Value(DateTime{Date{2001, 12, 14}, 21, 59, 43, 100'000, -300})},
        {"2001-12-14 21:59:43.10 Z", Value(DateTime{Date{2001, 12, 14}, 21, 59, 43, 100'000, 0})},
        {"2001-12-4 1:59:43", Value(DateTime{Date{2001, 12, 4}, 1, 59, 43, 0, {}})},
        {"2001-12-4", Value("2001-12-4")},
        {"'yes'", Value("yes")},
        {"\"0x1F\"", Value("0x1F")},
        {"\"nel\\N nbsp\\_ \\xE9 \\u00e9\"", Value("nel\u0085 nbsp\u00a0 \u00e9 \u00e9")},
        {"!!str 123", Value("123")},
        {"!!int '0x10'", Value(16)},
        {"!!float 1", Value(1.0)},
        {"!!bool \"off\"", Value(false)},
        {"!!null ''", Value()},
        {"!!timestamp '2001-12-14'", Value(Date{2001, 12, 14})},
        {"! 12", Value("12")},
    };
    for (const auto& row : cases) {
        const Value read = value_of(row.text);
        EXPECT_EQ(shown(read), shown(row.expected)) << row.text;
        // The printable form shows a lone byte and a character alike: texts compare as bytes.
        if (read.is_text() && row.expected.is_text()) {
            EXPECT_EQ(read.as_text(), row.expected.as_text()) << row.text;
        }
    }
}

TEST(YamlFormat, MergeKeysFillWhatTheMappingLacksWhereTheyStand) {
    const Value read = load(
        "base: &base {a: 1, b: 2}\n"
        "other: &other {b: 3, c: 4}\n"
        "one:\n"
        "  <<: *base\n"
        "  x: 5\n"
        "  b: 20\n"
        "many:\n"
        "  x: 0\n"
        "  <<: [*base, *other]\n"
        "  c: 40\n"
        "quoted: {\"<<\": *base}\n"
        "copy: *other\n");
    const Map& data = read.as_map();
    EXPECT_EQ(shown(*data.find(Value("one"))), "dict {'a': 1, 'x': 5, 'b': 20}");
    EXPECT_EQ(shown(*data.find(Value("many"))), "dict {'x': 0, 'a': 1, 'b': 2, 'c': 40}");
    EXPECT_EQ(shown(*data.find(Value("quoted"))), "dict {'<<': {'a': 1, 'b': 2}}");
    EXPECT_EQ(shown(*data.find(Value("copy"))), "dict {'b': 3, 'c': 4}");
}

TEST(YamlFormat, DocumentsWithoutAMappingLoadAsTheirValue) {
    EXPECT_TRUE(load("").is_null());
    EXPECT_TRUE(load("# only a comment\n").is_null());
    EXPECT_TRUE(load("---\n").is_null());
    EXPECT_EQ(shown(load("--- [1, two]\n...\n")), "list [1, 'two']");
    EXPECT_EQ(shown(load("a: 1\n...\n")), "dict {'a': 1}");
}

// A depth of nested sequences: "[[...]]".
std::string nested_sequences(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Nine levels of ten aliases each: a billion values from a few hundred bytes.
std::string billion_laughs() {
    std::string text = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
    for (int level = 1; level < 9; ++level) {
        const std::string previous = "*a" + std::to_string(level - 1);
        text += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
        for (int copy = 0; copy < 10; ++copy) {
            text += (copy == 0 ? "" : ", ") + previous;
        }
        text += "]\n";
    }
    return text;
}

// An anchor on each of 250 nested sequences around 5000 values: each anchor keeps a copy.
std::string anchors_on_every_level() {
    std::string text = "v: ";
    for (int level = 0; level < 250; ++level) {
        text += "&a" + std::to_string(level) + " [";
    }
    for (int item = 0; item < 5000; ++item) {
        text += "x, ";
    }
    return text + "x" + std::string(250, ']') + "\n";
}

TEST(YamlFormat, RefusesWhatItCannotReadFaithfullyWithItsOwnFailure) {
    const struct {
        std::string text;
        const char* message_part;
    } cases[] = {
        {"v: 9223372036854775808\n", "The integer 9223372036854775808 does not fit in 64 bits. (line 1, column 4)"},
        {"v: -9223372036854775809\n", "does not fit in 64 bits"},
        {"v: 0x1_0000_0000_0000_0000\n", "does not fit in 64 bits"},
        {"v: 1:0:0:0:0:0:0:0:0:0:0:0\n", "does not fit in 64 bits"},
        {"v: 1.0e+999\n", "The number 1.0e+999 is out of range."},
        {"v: 2001-02-30\n", "The timestamp 2001-02-30 is not a valid date and time"},
        {"v: 2001-01-01 25:00:00\n", "not a valid date and time"},
        {"a: 1\n---\nb: 2\n", "holds one document, and a second one starts here (line 2, column 1)"},
        {"a: 1\n--- \n", "a second one starts here"},
        {"a: 1\nb: 2\na: 3\n", "Duplicate key 'a' in a mapping (line 3, column 1)"},
        {"{1: x, 1.0: y}\n", "Duplicate key 1.0"},
        {"{<<: {a: 1}, <<: {b: 2}}\n", "Duplicate key '<<'"},
        {"? [1]\n: x\n", "A mapping key must be a scalar, not a list"},
        {"v: \xff\n", "The YAML document is not valid UTF-8: 'utf-8' codec can't decode byte 0xff in position 3"},
        {"v: \xc3\n", "not valid UTF-8"},
        {"v: a\x01z\n", "control character 0x01 at position 4"},
        {std::string("\0\0\0v", 4), "control character 0x00"},
        {"v: !!python/tuple [1, 2]\n", "The YAML tag tag:yaml.org,2002:python/tuple names a kind of value"},
        {"v: !foo x\n", "The YAML tag !foo names a kind of value that settings do not hold"},
        {"v: !!binary aGk=\n", "!!binary names a kind of value"},
        {"v: !!set {a, b}\n", "names a kind of value"},
        {"v: !!omap [a: 1]\n", "names a kind of value"},
        {"v: !!map [1]\n", "names a kind of value"},
        {"v: !!int abc\n", "The scalar 'abc' is not a valid !!int."},
        {"v: !!bool 1\n", "is not a valid !!bool"},
        {"v: &x [1, *x]\n", "The alias *x refers to a node that contains it (line 1, column 11)"},
        {"v: &x {a: {b: *x}}\n", "refers to a node that contains it"},
        {"v: *nowhere\n", "does not parse"},
        {billion_laughs(), "more than 1000000 values"},
        {anchors_on_every_level(), "more than 1000000 values"},
        {nested_sequences(257), "nests collections deeper than 256 levels"},
        {nested_sequences(100'000), "deeper than"},
        {"a: &a " + nested_sequences(200) +
             "\nb: "
             "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[*a]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"
             "]]]]]]]]]]]]]\n",
         "deeper than 256"},
        {"v: {<<: 1}\n", "A merge key ('<<') needs a mapping or a list of mappings"},
        {"v: {<<: [{a: 1}, 2]}\n", "needs a mapping or a list of mappings"},
        {"v: [1, 2\n", "The YAML document does not parse: "},
    };
    for (const auto& row : cases) {
        const std::string message = failure_message<YamlError>([&] { load(row.text); });
        EXPECT_NE(message.find(row.message_part), std::string::npos) << row.text << "\n=> " << message;
    }
    // The format's failures are value failures, as the stores expect of a file that does not parse.
    EXPECT_THROW(load("a: 1\na: 2\n"), common::ValueError);
}

// A sequence of one anchored text of `size` bytes and `copies` aliases of it.
std::string repeated_text(std::size_t size, std::size_t copies) {
    std::string text = "- &t " + std::string(size, 'x') + "\n";
    for (std::size_t copy = 0; copy < copies; ++copy) {
        text += "- *t\n";
    }
    return text;
}

TEST(YamlFormat, AliasesRepeatNoMoreTextThanTheDocumentsSizeAllows) {
    const std::size_t size = 256 * 1024;
    // The most copies that stay within the bound: the anchored text and its kept copy count too.
    std::size_t copies = 0;
    while ((copies + 3) * size <= settings_files::yaml_max_text(repeated_text(size, copies + 1).size())) {
        ++copies;
    }
    const Value read = load(repeated_text(size, copies));
    ASSERT_TRUE(read.is(Kind::list));
    EXPECT_EQ(read.as_list().items.size(), copies + 1);
    EXPECT_TRUE(read.as_list().items.back() == Value(std::string(size, 'x')));

    const std::string over = repeated_text(size, copies + 1);
    EXPECT_EQ(failure_message<YamlError>([&] { load(over); }),
              common::format_printf("The document holds more than %zu bytes of text (aliases counted in full) "
                                    "(line %zu, column 3)",
                                    settings_files::yaml_max_text(over.size()), copies + 2));

    // Far more copies are refused as soon as the bound is passed, not after they were built.
    const std::string far_over = repeated_text(size, 4000);
    const std::size_t before = bytes_allocated();
    EXPECT_THROW(load(far_over), YamlError);
    EXPECT_LE(bytes_allocated() - before, 2 * settings_files::yaml_max_text(far_over.size()));
}

TEST(YamlFormat, DepthLimitHoldsTheSameForWritingAndReading) {
    Value deepest = Value("bottom");
    for (std::size_t level = 1; level < settings_files::yaml_max_depth; ++level) {
        deepest = list_of({deepest});
    }
    const Map at_limit{{Value("v"), deepest}};
    EXPECT_EQ(shown(load(dump(at_limit))), shown(Value(at_limit)));

    const Map beyond{{Value("v"), list_of({deepest})}};
    EXPECT_EQ(failure_message<YamlError>([&] { dump(beyond); }),
              "The value nests collections deeper than 256 levels, which a YAML settings file cannot hold.");
}

TEST(YamlFormat, RefusesToWriteWhatWouldNotReadBack) {
    EXPECT_EQ(failure_message<YamlError>([] {
                  dump(Map{{Value("v"), Value("bad \xff")}});
              }),
              "The text 'bad \\xff' is not valid UTF-8 and cannot be written.");
    EXPECT_EQ(failure_message<YamlError>([] {
                  dump(Map{{tuple_of({Value(1), Value(2)}), Value("v")}});
              }),
              "A YAML settings file holds only scalars as keys, not the tuple (1, 2).");
}

TEST(YamlFormat, ReaderTakesOnlyItsLoaderAndTheWriterNoOptions) {
    EXPECT_EQ(shown(load("a: 1\n", FormatOptions{{"Loader", YamlLoader::plain_data}})), "dict {'a': 1}");
    EXPECT_EQ(shown(load("a: 1\n", FormatOptions{{"Loader", Value()}})), "dict {'a': 1}");
    const char* unknown_loader =
        "The YAML reader has no such Loader: it reads plain data only (YamlLoader::plain_data).";
    EXPECT_EQ(failure_message<common::TypeError>([] {
                  load("a: 1\n", FormatOptions{{"Loader", static_cast<YamlLoader>(3)}});
              }),
              unknown_loader);
    EXPECT_EQ(failure_message<common::TypeError>([] {
                  load("a: 1\n", FormatOptions{{"Loader", Value("FullLoader")}});
              }),
              unknown_loader);
    EXPECT_EQ(failure_message<common::TypeError>([] {
                  load("a: 1\n", FormatOptions{{"indent", Value(4)}});
              }),
              "The YAML reader has no option 'indent'.");
    EXPECT_EQ(failure_message<common::TypeError>([] {
                  dump(Map{}, FormatOptions{{"sort_keys", Value(true)}});
              }),
              "The YAML writer has no option 'sort_keys'.");
}

// The YAML fuzz target's seeds, crafted limits among them, through the same property.
TEST(YamlFormat, FuzzSeedsReadBackOrFailWithTheFormatsFailure) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fuzz_corpus_folder() / "yaml")) {
        const std::string bytes = test_support::read_bytes(common::path_to_utf8(entry.path()));
        EXPECT_EQ(check_yaml_reader(bytes), "") << entry.path().filename();
        ++seeds;
    }
    EXPECT_GT(seeds, 0);
}

}  // namespace
}  // namespace settings_files_test
