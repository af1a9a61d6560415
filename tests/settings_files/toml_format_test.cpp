/*
 * Checks the TOML reader and writer behind toml_format(), on text alone and without files.
 * Documents go through load() and dump(), and results are compared as shown() texts, which makes
 * key order, the sign of zero and nan count. The reading tests cover kinds, failure places,
 * nesting and options; the writing tests cover layout, round trips and refusals. Reader and writer
 * share max_toml_depth, and the tests on both sides work right at that limit.
 */
#include "settings_files/toml_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/error.h"
#include "settings_files/mapping_type.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

Value load(std::string_view text, const FormatOptions& options = {}) {
    return toml_format().load(text, options);
}

// The document has to be a map, since as_map() is called on it before the writer runs.
std::string dump(const Value& document, const FormatOptions& options = {}) {
    return toml_format().dump(document.as_map(), options);
}

const double infinity = std::numeric_limits<double>::infinity();

TEST(TomlFormatTest, ReadsEveryKindWithTheFilesKeyOrder) {
    const std::string text =
        "zeta = \"last letter\"\n"
        "count = 0x1F\n"
        "ratio = 0.1\n"
        "big = inf\n"
        "small = -inf\n"
        "flag = true\n"
        "born = 1979-05-27\n"
        "lunch = 12:30:00\n"
        "start = 1979-05-27T07:32:00.999999999\n"
        "landing = 1979-05-27T00:32:00-07:30\n"
        "utc = 1979-05-27T07:32:00Z\n"
        "mixed = [1, \"two\", [3.5], { b = 1, a = 2 }]\n"
        "path.to.leaf = 'literal \\n'\n"
        "\n"
        "[server.ports]\n"
        "web = 80\n"
        "\n"
        "[server]\n"
        "name = \"\"\"one\n"
        "two\"\"\"\n"
        "\n"
        "[[fruit]]\n"
        "name = \"banana\"\n"
        "\n"
        "[[fruit]]\n"
        "name = \"apple\"\n"
        "[fruit.colour]\n"
        "b = 1\n"
        "a = 2\n";
    // Several values change form on reading. 0x1F becomes 31, the nine-digit fraction .999999999
    // is cut to 999999 microseconds instead of rounding up to the next second, and the offset
    // -07:30 becomes -450 minutes. Z gives offset 0, which differs from no offset at all
    // (nullopt).
    const Date born{1979, 5, 27};
    const Value expected = map_of({
        {Value("zeta"), Value("last letter")},
        {Value("count"), Value(31)},
        {Value("ratio"), Value(0.1)},
        {Value("big"), Value(infinity)},
        {Value("small"), Value(-infinity)},
        {Value("flag"), Value(true)},
        {Value("born"), Value(born)},
        {Value("lunch"), Value(TimeOfDay{12, 30, 0, 0})},
        {Value("start"), Value(DateTime{born, 7, 32, 0, 999999, std::nullopt})},
        {Value("landing"), Value(DateTime{born, 0, 32, 0, 0, -450})},
        {Value("utc"), Value(DateTime{born, 7, 32, 0, 0, 0})},
        {Value("mixed"), list_of({Value(1), Value("two"), list_of({Value(3.5)}),
                                  map_of({{Value("b"), Value(1)}, {Value("a"), Value(2)}})})},
        {Value("path"), map_of({{Value("to"), map_of({{Value("leaf"), Value("literal \\n")}})}})},
        {Value("server"),
         map_of({{Value("ports"), map_of({{Value("web"), Value(80)}})}, {Value("name"), Value("one\ntwo")}})},
        {Value("fruit"),
         list_of({map_of({{Value("name"), Value("banana")}}),
                  map_of({{Value("name"), Value("apple")},
                          {Value("colour"), map_of({{Value("b"), Value(1)}, {Value("a"), Value(2)}})}})})},
    });
    // Comparing shown texts makes order matter: ports must come before name inside server, because
    // [server.ports] opens the table before [server] adds to it.
    EXPECT_EQ(shown(load(text)), shown(expected));
}

TEST(TomlFormatTest, ReadsCrLfLineEndsAndNanAndEmptyDocuments) {
    EXPECT_EQ(shown(load("b = 1\r\n[t]\r\na = 'x'\r\n")),
              shown(map_of({{Value("b"), Value(1)}, {Value("t"), map_of({{Value("a"), Value("x")}})}})));
    const Value document = load("n = nan\n");
    const Value not_a_number = *document.as_map().find(Value("n"));
    // A nan is unequal to itself under ==, so the kind and isnan() are checked instead of
    // comparing with an expected value.
    EXPECT_TRUE(not_a_number.is(settings_files::Kind::real) && std::isnan(not_a_number.as_real()));
    EXPECT_EQ(shown(load("")), shown(map_of({})));
    EXPECT_EQ(shown(load("# only a comment\n")), shown(map_of({})));
}

// An empty reason_part accepts whatever reason is given, since find("") returns 0. Those cases pin
// only the type of the failure and its line.
struct BadDocument {
    std::string text;
    std::string reason_part;
    std::size_t line;
};

TEST(TomlFormatTest, DocumentsThatDoNotReadFailWithTheirPlace) {
    const BadDocument cases[] = {
        {"a = 1\nb = \n", "", 2},
        {"a = 1\na = 2\n", "", 2},
        {"big = 9223372036854775808\n", "not representable in 64 bits", 1},
        {"low = -9223372036854775809\n", "not representable in 64 bits", 1},
        {"ok = 1\nhex = 0xFFFFFFFFFFFFFFFF\n", "not representable in 64 bits", 2},
        {"a = 1\rb = 2\n", "", 1},
        {"s = \"\xff\"\n", "", 1},
        {"d = 0000-01-01\n", "", 1},
        {"[a]\nx = 1\n[a]\ny = 2\n", "", 3},
    };
    for (const BadDocument& c : cases) {
        const std::exception_ptr failure = failure_of([&] { load(c.text); });
        // Rethrowing a null exception_ptr is undefined, so a document that loads without failing
        // has to stop the test here.
        ASSERT_TRUE(failure) << c.text;
        try {
            std::rethrow_exception(failure);
        } catch (const TOMLDecodeError& error) {
            EXPECT_NE(error.reason().find(c.reason_part), std::string::npos) << error.what();
            EXPECT_EQ(error.line(), c.line) << error.what();
            EXPECT_GE(error.column(), 1u);
            EXPECT_EQ(std::string(error.what()), error.reason() + ": line " + std::to_string(error.line()) +
                                                     " column " + std::to_string(error.column()));
        } catch (...) {
            ADD_FAILURE() << c.text << " failed with " << failure_text(failure);
        }
    }
    // The failure is a value failure for callers that do not know the TOML type.
    EXPECT_THROW(load("= 1"), common::ValueError);
}

// toml++ recurses once per level of a dotted key and overflows the stack on a long one.
TEST(TomlFormatTest, NestingBeyondTheLimitFailsInsteadOfExhaustingTheStack) {
    // The halves of the limit used below add up exactly only when the limit is even.
    const int limit = settings_files::max_toml_depth;
    auto repeated = [](const std::string& part, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += part;
        }
        return text;
    };
    // Builds a key of the given number of parts, so dotted(3) is "k.k.k". As a table header it
    // opens that many tables; in front of a value it opens one fewer, because the last part names
    // the value itself.
    auto dotted = [](int parts) {
        std::string key = "k";
        for (int i = 1; i < parts; ++i) {
            key += ".k";
        }
        return key;
    };
    // The fourth text is the tightest one: limit/2 tables from the header, limit/2 - 2 from the
    // dotted key and 3 arrays make limit + 1. The sixth never closes its arrays, yet the depth
    // must be the reported reason, not the missing brackets. The last adds up dotted keys across
    // nested inline tables.
    const std::string too_deep[] = {
        dotted(100000) + " = 1\n",
        "[" + dotted(100000) + "]\n",
        "[[" + dotted(300) + "]]\n",
        "[" + dotted(limit / 2) + "]\n" + dotted(limit / 2 - 1) + " = [[[1]]]\n",
        "a = " + std::string(300, '[') + std::string(300, ']') + "\n",
        "a = [\n" + repeated("[\n", 300),
        "a = {" + dotted(200) + " = {" + dotted(100) + " = 1}}\n",
    };
    for (const std::string& text : too_deep) {
        try {
            load(text);
            ADD_FAILURE() << text.substr(0, 40);
        } catch (const TOMLDecodeError& error) {
            // The texts run to about 200000 characters, so messages show just the first 40.
            EXPECT_EQ(error.reason(), "Nested deeper than " + std::to_string(limit) + " levels") << text.substr(0, 40);
        }
    }
    // Dots and brackets in strings, comments, floats and dates count nothing.
    std::string floats = "f = [";
    // A thousand dots, but one array: taking the dot of a float for a key separator would push
    // this far over the limit.
    for (int i = 0; i < 1000; ++i) {
        floats += "1.5, ";
    }
    // The first text has one dotted part fewer than its counterpart above and so lands exactly on
    // the limit. The multi-line strings end in four and five quotes: the last three close the
    // string and the others belong to it, so a scanner that closes too early or too late would
    // misread what follows. The quoted key is a single part despite its 299 dots.
    const std::string within[] = {
        "[" + dotted(limit / 2) + "]\n" + dotted(limit / 2 - 2) + " = [[[1]]]\n",
        floats + "]\n",
        "s = \"" + std::string(1000, '[') + dotted(1000) + "\"\n",
        "s = '''\n'" + std::string(1000, '{') + dotted(1000) + "''''\n",
        "s = \"\"\"\\\"\"\"" + dotted(1000) + "\"\"\"\"\"\n",
        "# " + dotted(1000) + std::string(1000, '[') + "\n",
        "\"" + dotted(300) + "\" = 1\n",
        "d = [" + std::string(300, ' ') + "1979-05-27T07:32:00.5Z, 1979-05-27T07:32:00.5Z]\n",
    };
    for (const std::string& text : within) {
        EXPECT_NO_THROW(load(text)) << text.substr(0, 40);
    }
}

TEST(TomlFormatTest, MappingTypeOptionAndUnknownOptions) {
    const std::string text = "[t]\na = 1\n";
    const Value plain = load(text);
    // Passing the plain mapping type explicitly must give the same result as leaving the option
    // out.
    EXPECT_EQ(shown(load(text, {{"_dict", MappingType::plain()}})), shown(plain));
    // Values hold one kind of mapping: a derived type reads as the plain Map.
    EXPECT_EQ(shown(load(text, {{"_dict", MappingType::derived("OrderedDict")}})), shown(plain));

    const std::exception_ptr not_mapping = failure_of([&] {
        load(text, {{"_dict", MappingType::not_mapping("list")}});
    });
    ASSERT_TRUE(not_mapping);
    // Just the outermost kind is pinned here; causes may follow it in the chain.
    EXPECT_EQ(failure_chain(not_mapping).front(), "TypeError");
    EXPECT_EQ(failure_text(not_mapping), "Data was replaced with non dict type, got: list");

    // Three different refusals share one type: a "_dict" that is no mapping type, an option name
    // the reader does not know, and an option given to the writer.
    EXPECT_THROW(load(text, {{"_dict", Value(1)}}), common::TypeError);
    EXPECT_THROW(load(text, {{"cls", MappingType::plain()}}), common::TypeError);
    EXPECT_THROW(dump(map_of({}), {{"indent", Value(4)}}), common::TypeError);
}

TEST(TomlFormatTest, WritesPlainValuesFirstThenSectionsInDataOrder) {
    const Date day{2024, 1, 5};
    // Tables and plain values are mixed on purpose, with owner ahead of title, so the output shows
    // what the writer moves.
    const Value document = map_of({
        {Value("owner"), map_of({{Value("name"), Value("Tom")}, {Value("dob"), Value(day)}})},
        {Value("title"), Value("say \"hi\"\\\n\t\x01\x7f caf\u00e9")},
        {Value("tenth"), Value(0.1)},
        {Value("floats"), tuple_of({Value(infinity), Value(-infinity), Value(1e16), Value(-0.0), Value(2.0)})},
        {Value("when"),
         list_of({Value(DateTime{day, 10, 0, 0, 250000, 60}), Value(DateTime{day, 1, 2, 3, 0, 0}),
                  Value(DateTime{day, 1, 2, 3, 0, -90}), Value(DateTime{day, 23, 59, 59, 0, std::nullopt})})},
        {Value("deep"), map_of({{Value("er"), map_of({{Value("est"), Value(1)}})}})},
        {Value("servers"),
         list_of({map_of({{Value("ip"), Value("10.0.0.1")}, {Value("tags"), map_of({{Value("role"), Value("db")}})}}),
                  map_of({})})},
        {Value("a key"), Value(false)},
        {Value("empty"), map_of({})},
        {Value("inline"), list_of({map_of({{Value("x"), Value(1)}}), Value(2), list_of({}), map_of({})})},
        {Value(""), Value(-7)},
        {Value("\u00e9t\u00e9"), Value("\U0001F600")},
    });
    // Plain values have to come first, because a key written after a [section] header would belong
    // to that section. The sections then keep the data's order. The list servers holds nothing but
    // maps and becomes [[servers]], while inline also holds a number and a list and stays on one
    // line. deep holds just a table and gets no header of its own, but empty needs one or it would
    // vanish. Offsets are minutes: 60 gives +01:00, -90 gives -01:30, 0 gives Z.
    EXPECT_EQ(dump(document),
              "title = \"say \\\"hi\\\"\\\\\\n\\t\\u0001\\u007F caf\\u00E9\"\n"
              "tenth = 0.1\n"
              "floats = [inf, -inf, 1e+16, -0.0, 2.0]\n"
              "when = [2024-01-05T10:00:00.250000+01:00, 2024-01-05T01:02:03Z, 2024-01-05T01:02:03-01:30, "
              "2024-01-05T23:59:59]\n"
              "\"a key\" = false\n"
              "inline = [{ x = 1 }, 2, [], {}]\n"
              "\"\" = -7\n"
              "\"\\u00E9t\\u00E9\" = \"\\U0001F600\"\n"
              "\n"
              "[owner]\n"
              "name = \"Tom\"\n"
              "dob = 2024-01-05\n"
              "\n"
              "[deep.er]\n"
              "est = 1\n"
              "\n"
              "[[servers]]\n"
              "ip = \"10.0.0.1\"\n"
              "\n"
              "[servers.tags]\n"
              "role = \"db\"\n"
              "\n"
              "[[servers]]\n"
              "\n"
              "[empty]\n");
}

TEST(TomlFormatTest, WrittenDocumentsReadBackEqual) {
    const Date day{1, 1, 1};
    // The values sit at the edges of their kinds: both 64-bit ends, the smallest and largest
    // positive doubles, the first and last dates, and one microsecond past midnight. The text with
    // a zero byte is given its length of 8, since a plain literal would stop at that byte. Keys
    // such as "a.b" and "[x]" read back as single keys only if the writer quotes them.
    const Value documents[] = {
        map_of({}),
        map_of({{Value("a"), Value(1)}, {Value("b"), Value("x")}}),
        map_of({
            {Value("min"), Value(std::numeric_limits<std::int64_t>::min())},
            {Value("max"), Value(std::numeric_limits<std::int64_t>::max())},
            {Value("floats"), list_of({Value(0.1), Value(1.0 / 3), Value(5e-324), Value(1.7976931348623157e308),
                                       Value(std::nan("")), Value(-infinity), Value(123456789012345680.0)})},
            {Value("texts"), list_of({Value(""), Value("'\"''' \"\"\""), Value(std::string("nul\0byte", 8)),
                                      Value("\U0001F600 \u00e9 \u2028"), Value("tab\tcr\rlf\n")})},
            {Value("dates"),
             list_of({Value(day), Value(Date{9999, 12, 31}), Value(DateTime{day, 0, 0, 0, 1, std::nullopt}),
                      Value(DateTime{Date{2024, 2, 29}, 12, 0, 0, 0, 14 * 60}), Value(TimeOfDay{}),
                      Value(TimeOfDay{0, 0, 0, 1}), Value(TimeOfDay{23, 59, 59, 999999})})},
            {Value("nested"), list_of({list_of({list_of({map_of({{Value("k"), list_of({})}})})})})},
            {Value("weird keys"), map_of({{Value("a.b"), Value(1)},
                                          {Value("[x]"), Value(2)},
                                          {Value("\u00e9"), Value(3)},
                                          {Value("q\"uote"), Value(4)},
                                          {Value("1"), Value(5)}})},
            {Value("aot"), list_of({map_of({{Value("inner"), list_of({map_of({{Value("z"), Value(1)}})})},
                                            {Value("t"), map_of({{Value("u"), map_of({})}})}}),
                                    map_of({{Value("v"), Value(true)}})})},
            {Value("only_tables"), map_of({{Value("x"), map_of({{Value("y"), map_of({{Value("z"), Value(0)}})}})}})},
        }),
    };
    for (const Value& document : documents) {
        const std::string text = dump(document);
        // The shown texts let the nan in the list match itself; comparing the values with == would
        // fail on it.
        EXPECT_EQ(shown(load(text)), shown(document)) << text;
    }
}

// What is written reads back: nesting up to the reader's limit is written, deeper is refused.
TEST(TomlFormatTest, WritingNestsNoDeeperThanReadingAllows) {
    const int limit = settings_files::max_toml_depth;
    // The outer map with key a is not counted: nested_lists(2) is a = [[1]], two levels.
    auto nested_lists = [](int levels) {
        Value value(1);
        for (int i = 0; i < levels; ++i) {
            value = list_of({value});
        }
        return map_of({{Value("a"), value}});
    };
    // nested_tables(2) is k.k.leaf = 1: two tables inside the document, which is itself not
    // counted.
    auto nested_tables = [](int levels) {
        Value value = map_of({{Value("leaf"), Value(1)}});
        for (int i = 0; i < levels; ++i) {
            value = map_of({{Value("k"), value}});
        }
        return value;
    };
    // Each round wraps the value in a list and a map and so adds two levels, hence levels / 2
    // rounds.
    auto table_arrays = [](int levels) {
        Value value = map_of({{Value("leaf"), Value(1)}});
        for (int i = 0; i < levels / 2; ++i) {
            value = map_of({{Value("k"), list_of({value})}});
        }
        return value;
    };
    // Exactly at the limit, the writer must accept the value and the reader must take back what
    // was written.
    for (const Value& document : {nested_lists(limit), nested_tables(limit), table_arrays(limit)}) {
        EXPECT_EQ(shown(load(dump(document))), shown(document));
    }
    // The table arrays go to limit + 2 because they grow by two: with an even limit, limit + 1
    // would halve to the same number of rounds and build the document that was just accepted.
    for (const Value& document : {nested_lists(limit + 1), nested_tables(limit + 1), table_arrays(limit + 2)}) {
        const std::exception_ptr failure = failure_of([&] { dump(document); });
        EXPECT_EQ(failure_chain(failure), std::vector<std::string>{"ValueError"});
        // The text after the colon is left open, so only the limit and the wording before it are
        // fixed.
        EXPECT_NE(failure_text(failure).find("TOML nests at most " + std::to_string(limit) + " levels: "),
                  std::string::npos);
    }
}

TEST(TomlFormatTest, ValuesTomlCannotHoldAreRefusedWithTheirPlace) {
    struct Refusal {
        Value document;
        std::string failure_kind;
        std::string message;
    };
    // Places are written as paths with zero-based indexes: t.b[1] is the second item of list b in
    // table t. When the key itself is not valid UTF-8 it cannot be shown, so the message names the
    // table around it, as in "a key of t". At the top level there is no such table, and the int
    // key's message ends without a place.
    const Refusal cases[] = {
        {map_of({{Value("a"), Value()}}), "TypeError", "TOML has no null value: a cannot be written"},
        {map_of({{Value("t"), map_of({{Value("b"), list_of({Value(1), Value()})}})}}), "TypeError",
         "TOML has no null value: t.b[1] cannot be written"},
        {map_of({{Value("s"), list_of({map_of({}), map_of({{Value("k"), Value()}})})}}), "TypeError",
         "TOML has no null value: s[1].k cannot be written"},
        {map_of({{Value(1), Value("x")}}), "TypeError", "TOML keys are texts, got the int key 1"},
        {map_of({{Value("t"), map_of({{Value(true), Value("x")}})}}), "TypeError",
         "TOML keys are texts, got the bool key True in t"},
        {map_of({{Value("a"), Value("\xff")}}), "ValueError",
         "TOML texts are UTF-8: a holds a byte sequence that is not valid UTF-8"},
        {map_of({{Value("t"), map_of({{Value("\xc3"), Value(1)}})}}), "ValueError",
         "TOML texts are UTF-8: a key of t holds a byte sequence that is not valid UTF-8"},
    };
    for (const Refusal& c : cases) {
        const std::exception_ptr failure = failure_of([&] { dump(c.document); });
        ASSERT_TRUE(failure) << c.document.repr();
        EXPECT_EQ(failure_chain(failure).front(), c.failure_kind) << c.document.repr();
        EXPECT_EQ(failure_text(failure), c.message);
    }
}

}  // namespace
}  // namespace settings_files_test
