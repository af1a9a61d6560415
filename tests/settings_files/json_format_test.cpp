/*
 * Checks the JSON reader and writer through the one format object they share: values are dumped
 * and the text compared character for character, or text is loaded and the value compared in its
 * shown() form. Most tests reach the reader through load(), and faulty text goes through
 * decode_failure(), which hands back the exception so that its reason, line, column and position
 * can be checked apart. Small encoder and decoder classes are passed in the "cls" option to test
 * how foreign types get into and out of JSON. The tests keep no state between them. One test
 * compares running times, so its result depends on how the machine behaves as well as on the code.
 */
#include "settings_files/json_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

const settings_files::SettingsFormat& json() {
    return settings_files::json_format();
}

// The options the JSON store writes with.
FormatOptions store_options(bool sort_keys = false, std::shared_ptr<const JSONEncoder> encoder = nullptr) {
    // With no encoder given, "cls" is still present and holds a null JSONEncoder pointer, which
    // the writer must take as the standard encoder. Most dumps here therefore cover that case too.
    return {{"indent", Value(4)}, {"sort_keys", Value(sort_keys)}, {"cls", encoder}};
}

Value load(const std::string& text, FormatOptions options = {}) {
    return json().load(text, options);
}

// What loading the text throws; fails the test when it loads.
JSONDecodeError decode_failure(const std::string& text) {
    // Another kind of exception is not caught here and leaves the helper, so a wrong exception
    // type fails the test as well.
    try {
        load(text);
    } catch (const JSONDecodeError& failure) {
        // Returned by value, because the caught object does not outlive the handler.
        return failure;
    }
    // ADD_FAILURE records the failure and goes on, which a function that returns a value needs:
    // FAIL() returns without one. The zeroed exception below only satisfies the return type, and
    // the test has failed already.
    ADD_FAILURE() << "no JSONDecodeError for " << text;
    return JSONDecodeError("", 0, 0, 0);
}

// Gives lists nested to the given depth, counting the innermost empty one: depth 1 is [], depth 3
// is [[[]]]. The loop starts at 1 because that empty list is the first level. A depth below 1 also
// gives [].
Value nested_lists(int depth) {
    Value value = list_of({});
    for (int i = 1; i < depth; ++i) {
        value = list_of({value});
    }
    return value;
}

TEST(JSONFormatTest, EveryKindOfValueIsWrittenIndentedInDataOrderAndReadsBack) {
    // The numbers sit at the edges: both ends of the 64-bit range, the smallest positive double, a
    // whole float that must keep its ".0" to read back as a float, and a negative zero, whose sign
    // an == on doubles would not notice. Empty containers appear inside others because they are
    // written on one line even when indented.
    const Map data = {
        {Value("text"), Value("tab\t \"quoted\" back\\slash / caf\u00e9 \U0001F600 \x7f")},
        {Value("on"), Value(true)},
        {Value("off"), Value(false)},
        {Value("nothing"), Value()},
        {Value("small"), Value(std::numeric_limits<std::int64_t>::min())},
        {Value("big"), Value(std::numeric_limits<std::int64_t>::max())},
        {Value("whole float"), Value(2.0)},
        {Value("tenth"), Value(0.1)},
        {Value("negative zero"), Value(-0.0)},
        {Value("tiny"), Value(5e-324)},
        {Value("list"), list_of({Value(1), Value("a"), list_of({})})},
        {Value("tuple"), tuple_of({Value(1), Value(2)})},
        {Value("map"), map_of({{Value("z"), Value(1)}, {Value("a"), map_of({})}})},
    };
    const std::string text = json().dump(data, store_options());
    // The written text is pure ASCII. A character above U+FFFF becomes a surrogate pair: U+1F600
    // less 0x10000 is 0xF600, whose upper ten bits 0x3D give d83d and lower ten bits 0x200 give
    // de00. The DEL character is escaped too, while the slash is left as it is.
    EXPECT_EQ(text,
              "{\n"
              "    \"text\": \"tab\\t \\\"quoted\\\" back\\\\slash / caf\\u00e9 \\ud83d\\ude00 \\u007f\",\n"
              "    \"on\": true,\n"
              "    \"off\": false,\n"
              "    \"nothing\": null,\n"
              "    \"small\": -9223372036854775808,\n"
              "    \"big\": 9223372036854775807,\n"
              "    \"whole float\": 2.0,\n"
              "    \"tenth\": 0.1,\n"
              "    \"negative zero\": -0.0,\n"
              "    \"tiny\": 5e-324,\n"
              "    \"list\": [\n"
              "        1,\n"
              "        \"a\",\n"
              "        []\n"
              "    ],\n"
              "    \"tuple\": [\n"
              "        1,\n"
              "        2\n"
              "    ],\n"
              "    \"map\": {\n"
              "        \"z\": 1,\n"
              "        \"a\": {}\n"
              "    }\n"
              "}");

    // JSON has one kind of array, so the tuple comes back as a list. It is the one value that
    // changes on the way.
    Map expected = data;
    expected.set(Value("tuple"), list_of({Value(1), Value(2)}));
    EXPECT_EQ(shown(load(text)), shown(Value(expected)));
}

TEST(JSONFormatTest, SortKeysOrdersEveryLevelByTheWrittenKey) {
    const Map data = {{Value("b"), map_of({{Value("y"), Value(1)}, {Value("x"), Value(2)}})},
                      {Value("a"), Value(1)},
                      {Value("B"), Value(2)}};
    // Keys sort by character code, not alphabetically: "B" (0x42) comes before "a" (0x61). The
    // inner map is sorted as well, so x comes before y.
    EXPECT_EQ(json().dump(data, store_options(true)),
              "{\n    \"B\": 2,\n    \"a\": 1,\n    \"b\": {\n        \"x\": 2,\n        \"y\": 1\n    }\n}");
    // Without options the writer puts everything on one line, with no space after a colon or
    // comma, and keeps the order of the data.
    EXPECT_EQ(json().dump(data, {}), "{\"b\":{\"y\":1,\"x\":2},\"a\":1,\"B\":2}");
}

TEST(JSONFormatTest, ReadingKeepsKeyOrderAndALaterDuplicateWinsInThePlaceOfTheFirst) {
    // The second "b" replaces the value 1 by 3 but does not move the key, so the result is b, c, a
    // and not c, a, b.
    EXPECT_EQ(shown(load(R"({"b": 1, "c": {"z": 1, "y": 2}, "a": 2, "b": 3})")),
              shown(map_of({{Value("b"), Value(3)},
                            {Value("c"), map_of({{Value("z"), Value(1)}, {Value("y"), Value(2)}})},
                            {Value("a"), Value(2)}})));
}

TEST(JSONFormatTest, TheDocumentMayHoldAnyValue) {
    EXPECT_EQ(shown(load("null")), shown(Value()));
    EXPECT_EQ(shown(load(" [1, 2.5, \"\\u00e9\"]\n")), shown(list_of({Value(1), Value(2.5), Value("\u00e9")})));
    // Without a fraction or exponent a number is an integer, and an integer has no negative zero,
    // so the sign is lost. An exponent makes a float even of a whole number, as 1E2 on the next
    // line shows.
    EXPECT_EQ(shown(load("-0")), shown(Value(0)));
    EXPECT_EQ(shown(load("1E2")), shown(Value(100.0)));
}

// The library would hand these over as floats, rounded, or as infinity.
TEST(JSONFormatTest, NumbersBeyondWhatAValueHoldsAreRefused) {
    // The two outermost 64-bit integers must still load. The first two refused numbers below lie
    // just one step beyond them.
    EXPECT_EQ(shown(load("[9223372036854775807, -9223372036854775808]")),
              shown(list_of(
                  {Value(std::numeric_limits<std::int64_t>::max()), Value(std::numeric_limits<std::int64_t>::min())})));
    const std::pair<std::string, std::string> refused[] = {
        {"9223372036854775808", "integer 9223372036854775808 does not fit in 64 bits"},
        {"-9223372036854775809", "integer -9223372036854775809 does not fit in 64 bits"},
        {"123456789012345678901234567890", "integer 123456789012345678901234567890 does not fit in 64 bits"},
        {"1e400", "number 1e400 is out of the range of a float"},
        {"-1.5E+999", "number -1.5E+999 is out of the range of a float"},
    };
    for (const auto& [number, reason] : refused) {
        for (const std::string& text : {number, "{\"a\":\n  [1, " + number + "]}"}) {
            const JSONDecodeError failure = decode_failure(text);
            EXPECT_EQ(failure.reason(), reason) << text;
            const bool nested = text != number;
            EXPECT_EQ(failure.line(), nested ? 2u : 1u) << text;
            EXPECT_EQ(failure.column(), nested ? 7u : 1u) << text;
        }
    }
}

TEST(JSONFormatTest, AFileThatDoesNotParseFailsWithItsPlace) {
    struct Case {
        std::string text;
        std::size_t line;
        std::size_t column;
        std::size_t position;
    };
    const Case cases[] = {
        {"", 1, 1, 0},
        {"  \n", 2, 1, 3},
        {"{\"a\": 1,\n  }", 2, 3, 11},
        {"{\"caf\u00e9\": tru}", 1, 13, 12},
        {"[1, 2", 1, 6, 5},
        {"{} {}", 1, 4, 3},
        {"[NaN]", 1, 2, 1},
        {"[\"bad \xff byte\"]", 1, 7, 6},
        {"\"line\nend\"", 1, 6, 5},
    };
    for (const Case& c : cases) {
        const JSONDecodeError failure = decode_failure(c.text);
        EXPECT_EQ(failure.line(), c.line) << c.text << ": " << failure.what();
        EXPECT_EQ(failure.column(), c.column) << c.text << ": " << failure.what();
        EXPECT_EQ(failure.position(), c.position) << c.text << ": " << failure.what();
        const std::string place = ": line " + std::to_string(c.line) + " column " + std::to_string(c.column) +
                                  " (char " + std::to_string(c.position) + ")";
        // The full message is the reason followed by the place, so a caller can show either one
        // without taking the text apart.
        EXPECT_EQ(failure.what(), failure.reason() + place);
        EXPECT_FALSE(failure.reason().empty());
    }
    EXPECT_EQ(decode_failure("").reason(),
              "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal");
    // Going through std::exception first makes the dynamic_cast look at the real type at run time.
    // Code that catches ValueError must catch decode failures too. The temporary exception lives
    // until the end of the full expression, so the pointer stays valid for the check.
    EXPECT_TRUE(dynamic_cast<const common::ValueError*>(&static_cast<const std::exception&>(decode_failure("x"))));
}

// The library takes a NUL byte for the end of the input, which would keep what lies beyond it
// from being read.
TEST(JSONFormatTest, ANulByteIsRefusedWhereverItStands) {
    struct Case {
        std::string text;
        std::size_t line;
        std::size_t column;
    };
    using namespace std::string_literals;
    // The s suffix makes strings of the literal's full length. Built from a plain character
    // pointer, they would end at the NUL byte and the cases would test something else.
    const Case cases[] = {
        {"{\"a\":1}\0{\"b\":2}"s, 1, 8}, {"[1,\n\0]"s, 2, 1}, {"\"a\0b\""s, 1, 3},
        {"\0{\"a\":1}"s, 1, 1},          {"\0"s, 1, 1},
    };
    for (const Case& c : cases) {
        const JSONDecodeError failure = decode_failure(c.text);
        EXPECT_EQ(failure.reason(), "syntax error while parsing value - invalid character U+0000 (NUL)") << c.text;
        EXPECT_EQ(failure.line(), c.line) << failure.what();
        EXPECT_EQ(failure.column(), c.column) << failure.what();
        // The place is that of the NUL byte itself, whether it stands before, inside or after a
        // complete document, or within a string.
        EXPECT_EQ(failure.position(), c.text.find('\0')) << failure.what();
    }
    // An earlier fault is the one reported.
    EXPECT_EQ(decode_failure("[x\0]"s).position(), 1u);
    // The escaped form is legal JSON and gives a text with a real NUL in it. Only the raw byte is
    // refused.
    EXPECT_EQ(shown(load(R"(["a\u0000b"])")), shown(list_of({Value("a\0b"s)})));
}

// Deep nesting is refused before it can exhaust the stack, on either side, and the writer
// writes nothing the reader refuses.
TEST(JSONFormatTest, ContainersNestAtMostTheLimitDeep) {
    // As many brackets as the limit allows are opened and then closed, so the deepest list is the
    // last one accepted.
    const std::string deepest = std::string(max_json_depth, '[') + std::string(max_json_depth, ']');
    EXPECT_EQ(shown(load(deepest)), shown(nested_lists(max_json_depth)));

    const JSONDecodeError too_deep = decode_failure(std::string(100000, '['));
    // The reader stops at the first bracket beyond the limit, the 1001st, and does not go on to
    // find that the other 99,000 or so are never closed.
    EXPECT_EQ(too_deep.column(), static_cast<std::size_t>(max_json_depth) + 1);
    EXPECT_EQ(too_deep.reason(), "containers nest deeper than 1000 levels");

    // The map being written counts as a level itself, so it may hold lists nested one less than
    // the limit. With one list more, the dump below is refused.
    const Map writable = {{Value("a"), nested_lists(max_json_depth - 1)}};
    EXPECT_EQ(shown(load(json().dump(writable, {}))), shown(Value(writable)));
    const Map unwritable = {{Value("a"), nested_lists(max_json_depth)}};
    EXPECT_EQ(failure_message<common::ValueError>([&] { json().dump(unwritable, {}); }),
              "Values nest deeper than the 1000 levels a JSON file may hold");
}

TEST(JSONFormatTest, ValuesJSONCannotHoldAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Not-a-number and the infinities have no form in JSON, whether they stand as a value, within
    // a list or as a key. These are ValueErrors, as the type is fine and the value is not; the
    // types refused further down give a TypeError.
    const std::pair<Value, std::string> refused_values[] = {
        {Value(nan), "Out of range float values are not JSON compliant: nan"},
        {list_of({Value(inf)}), "Out of range float values are not JSON compliant: inf"},
        {map_of({{Value(-inf), Value(1)}}), "Out of range float values are not JSON compliant: -inf"},
        {Value("\xff"), "A text is not valid UTF-8: invalid UTF-8 byte at index 0: 0xFF"},
    };
    for (const auto& refused : refused_values) {
        EXPECT_EQ(failure_message<common::ValueError>([&] {
                      json().dump({{Value("k"), refused.first}}, {});
                  }),
                  refused.second);
    }
    // Dates and tuples as keys get a message of their own, different from the one for values. A
    // tuple as a value is written as an array, but as a key it is refused.
    const std::pair<Map, std::string> refused_types[] = {
        {{{Value("k"), Value(Date{2024, 1, 5})}}, "Object of type date is not JSON serializable"},
        {{{Value("k"), list_of({Value(DateTime{Date{2024, 1, 5}, 10})})}},
         "Object of type datetime is not JSON serializable"},
        {{{tuple_of({Value(1)}), Value(1)}}, "keys must be str, int, float, bool or None, not tuple"},
        {{{Value(Date{2024, 1, 5}), Value(1)}}, "keys must be str, int, float, bool or None, not date"},
    };
    for (const auto& refused : refused_types) {
        EXPECT_EQ(failure_message<common::TypeError>([&] { json().dump(refused.first, store_options()); }),
                  refused.second);
    }
}

TEST(JSONFormatTest, NumberBoolAndNullKeysAreWrittenAsTheirJSONText) {
    // The map holds 7 and "7" as two separate keys, which become equal once written. Whole floats
    // from 1e16 on are written with an exponent, here as 1e+16.
    const Map data = {{Value(7), Value("int")},     {Value(2.5), Value("float")}, {Value(1e16), Value("big")},
                      {Value(true), Value("true")}, {Value(), Value("null")},     {Value("7"), Value("text")}};
    // "7" and 7 are one key in JSON: the later value, in the first place, as reading it back gives.
    EXPECT_EQ(json().dump(data, {}),
              "{\"7\":\"text\",\"2.5\":\"float\",\"1e+16\":\"big\",\"true\":\"true\",\"null\":\"null\"}");
}

// Each key text once, sorted or not, at any indent: the later value in the place of the first.
TEST(JSONFormatTest, KeysOfOneTextAreWrittenOnceWithTheLaterValue) {
    // Two pairs of keys share a text: 7 with "7", and true with "true". In both, the later value
    // has another shape than the first, so anything left over from the first would show in the
    // output.
    const Map data = {{Value("b"), Value(1)},
                      {Value(7), Value("number")},
                      {Value("7"), map_of({{Value("x"), list_of({Value(1)})}})},
                      {Value("a"), map_of({})},
                      {Value(true), list_of({Value(1), Value(2)})},
                      {Value("true"), Value()}};
    EXPECT_EQ(json().dump(data, {{"indent", Value(2)}, {"sort_keys", Value(true)}}),
              "{\n  \"7\": {\n    \"x\": [\n      1\n    ]\n  },\n  \"a\": {},\n  \"b\": 1,\n  \"true\": null\n}");
    // An indent of 0 still breaks the lines, only without leading spaces. A missing or null indent
    // puts everything on one line.
    EXPECT_EQ(json().dump(data, {{"indent", Value(0)}}),
              "{\n\"b\": 1,\n\"7\": {\n\"x\": [\n1\n]\n},\n\"a\": {},\n\"true\": null\n}");
}

// The time of the fastest of a few runs: the least disturbed by other work on the machine.
std::chrono::steady_clock::duration fastest_run(const std::function<void()>& action) {
    // Starting from the largest duration lets the first run replace it without a special case.
    auto fastest = std::chrono::steady_clock::duration::max();
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        action();
        fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
    }
    return fastest;
}

// Writing a large object costs about what reading it costs, as both grow with its size. Each
// side is timed on the same document in one run, so a slow machine slows both.
TEST(JSONFormatTest, WritingALargeObjectTakesAboutAsLongAsReadingIt) {
    // The size is chosen so that growth shows: comparing each new key with those before it would
    // take about 5 billion comparisons for 100,000 keys, far more than the factor of 5 below
    // allows.
    Map data;
    for (int i = 0; i < 100'000; ++i) {
        data.set(Value("key " + std::to_string(i)), Value(i));
    }
    std::string text;
    // Writing has to be timed first, since the run also leaves behind the text that the reading
    // below needs.
    const auto writing = fastest_run([&] { text = json().dump(data, store_options()); });
    Value read;
    const auto reading = fastest_run([&] { read = load(text); });
    // Makes sure that the reading that was timed took in the whole document.
    EXPECT_EQ(read.as_map().size(), data.size());
    EXPECT_LE(writing, 5 * reading) << "writing " << std::chrono::duration<double>(writing).count() << " s, reading "
                                    << std::chrono::duration<double>(reading).count() << " s";
}

class DateEncoder : public JSONEncoder {
public:
    // The map returned here is written in place of the date, indented as if it had stood there
    // from the start. Other kinds go to the base class, which refuses them with a TypeError, so a
    // datetime is refused although a date is accepted.
    Value default_value(const Value& value) const override {
        if (value.is(settings_files::Kind::date)) {
            return map_of({{Value("date"), Value(settings_files::date_text(value.as_date()))}});
        }
        return JSONEncoder::default_value(value);
    }
};

// Never gives anything JSON can hold.
class EndlessEncoder : public JSONEncoder {
public:
    Value default_value(const Value& value) const override { return value; }
};

TEST(JSONFormatTest, TheEncoderTurnsWhatJSONCannotHoldIntoWhatItCan) {
    const Map data = {{Value("when"), list_of({Value(Date{2024, 1, 5})})}};
    EXPECT_EQ(json().dump(data, store_options(false, std::make_shared<DateEncoder>())),
              "{\n    \"when\": [\n        {\n            \"date\": \"2024-01-05\"\n        }\n    ]\n}");
    EXPECT_EQ(failure_message<common::TypeError>([&] {
                  json().dump({{Value("k"), Value(DateTime{Date{2024, 1, 5}})}},
                              store_options(false, std::make_shared<DateEncoder>()));
              }),
              "Object of type datetime is not JSON serializable");
    // The value that comes back is again one JSON cannot hold, so the encoder is asked again. The
    // limit on nesting covers these repeated answers and ends what would otherwise go on without
    // end.
    EXPECT_EQ(failure_message<common::ValueError>([&] {
                  json().dump({{Value("k"), Value(Date{2024, 1, 5})}},
                              store_options(false, std::make_shared<EndlessEncoder>()));
              }),
              "Values nest deeper than the 1000 levels a JSON file may hold");
}

// Records the first key of each object it is given, and turns {"date": text} into a date.
class RecordingDecoder : public JSONDecoder {
public:
    // Mutable because object_value() is const, and the test reads the record after loading.
    mutable std::vector<std::string> first_keys;

    Value object_value(Map object) const override {
        // The key has to be read before the object is moved to the base class below. An empty
        // object has no first key and is recorded as an empty text.
        first_keys.push_back(object.empty() ? "" : object.begin()->key.as_text());
        if (object.size() == 1 && object.begin()->key == Value("date")) {
            return Value(Date{2024, 1, 5});
        }
        return JSONDecoder::object_value(std::move(object));
    }
};

TEST(JSONFormatTest, TheDecoderBuildsEachObjectInnerObjectsFirst) {
    const auto decoder = std::make_shared<RecordingDecoder>();
    const Value read = load(R"({"outer": {"inner": [{"date": "2024-01-05"}]}, "last": {}})",
                            {{"cls", std::shared_ptr<const JSONDecoder>(decoder)}});
    // The object {"date": ...} has become a date before the list around it is finished, so the
    // outer objects already hold the converted value.
    EXPECT_EQ(shown(read),
              shown(map_of({{Value("outer"), map_of({{Value("inner"), list_of({Value(Date{2024, 1, 5})})}})},
                            {Value("last"), map_of({})}})));
    // An object is handed over when it closes: first the date, then the one holding "inner", then
    // the empty one under "last", and the whole document at the end. Lists cause no call.
    EXPECT_EQ(decoder->first_keys, (std::vector<std::string>{"date", "inner", "", "outer"}));
}

TEST(JSONFormatTest, OptionsItDoesNotKnowOrOfTheWrongTypeAreRefused) {
    const Map data = {{Value("a"), Value(1)}};
    // A null coder is the standard one.
    EXPECT_EQ(shown(load("{\"a\": 1}", {{"cls", Value()}})), shown(Value(data)));
    EXPECT_EQ(json().dump(data, {{"cls", Value()}, {"indent", Value()}}), "{\"a\":1}");

    // A null pointer of the wrong coder type is still refused, while the null Value above is
    // accepted: the type of the option counts, not just whether it is empty.
    const std::pair<FormatOptions, std::string> refused_reading[] = {
        {{{"encoder", Value()}}, "The JSON reader got an unexpected option 'encoder'"},
        {{{"cls", std::shared_ptr<const JSONEncoder>()}}, "The JSON option 'cls' takes a JSONDecoder or null"},
    };
    for (const auto& refused : refused_reading) {
        EXPECT_EQ(failure_message<common::TypeError>([&] { json().load("{}", refused.first); }), refused.second);
    }
    // Options are checked by name and by type, and an unknown one is refused rather than ignored.
    // A plain bool does not pass for a Value, and an indent must be a number from 0 up, so neither
    // -1 nor a tab will do.
    const std::pair<FormatOptions, std::string> refused_writing[] = {
        {{{"ensure_ascii", Value(false)}}, "The JSON writer got an unexpected option 'ensure_ascii'"},
        {{{"cls", std::shared_ptr<const JSONDecoder>()}}, "The JSON option 'cls' takes a JSONEncoder or null"},
        {{{"indent", Value(-1)}}, "The JSON option 'indent' takes a number of spaces or null"},
        {{{"indent", Value("\t")}}, "The JSON option 'indent' takes a number of spaces or null"},
        {{{"sort_keys", true}}, "The JSON option 'sort_keys' takes a Value"},
    };
    for (const auto& refused : refused_writing) {
        EXPECT_EQ(failure_message<common::TypeError>([&] { json().dump(data, refused.first); }), refused.second);
    }
}

}  // namespace
}  // namespace settings_files_test
