/*
 * Pins down the tagged form in both directions, first against reference bytes and then with
 * hand-written input. The form is a small stack program: opcodes push values, "(" sets a mark,
 * "l", "t" and "d" gather what lies above the mark, "p" and "g" store and recall by key, and "."
 * ends with the top value as the result. Byte functions work on the raw form, and the safe_pickle
 * pair on text with one character per byte. Results are mostly compared through shown, which
 * includes the kind.
 */
#include "settings_files/tagged_form.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "settings_files/tagged_cases.h"
#include "settings_files/test_support.h"
#include "settings_files/value_codec.h"

namespace settings_files_test {
namespace {

TEST(TaggedFormTest, WriterAndReaderMatchTheReferenceBytes) {
    const auto& values = tagged_golden_values();
    const auto rows = tagged_golden_rows();
    // Together with the lookup below, this catches a row without a value and, as long as row names
    // are distinct, a value without a row.
    ASSERT_EQ(rows.size(), values.size()) << "every golden row needs its value";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto value = values.find(row.name);
        ASSERT_NE(value, values.end());
        if (row.writer_checked) {
            EXPECT_EQ(settings_files::tagged_bytes(value->second), row.bytes);
        }
        // Comparing printed forms lets NaN match itself, which comparing the numbers would not.
        EXPECT_EQ(shown(settings_files::decode_tagged_bytes(row.bytes)), shown(value->second));
    }
}

TEST(TaggedFormTest, TextFormHasOneCharacterPerByte) {
    // Bytes map to the characters with the same number, so 80 becomes U+0080 and not the euro sign
    // that code page 1252 has there.
    EXPECT_EQ(settings_files::pickled_str(std::string("V\xe9\n\x80", 4)), "V\u00e9\n\u0080");
    // Read step by step: "(l" makes an empty list, "p0" stores it, the V line pushes the text,
    // "p1" stores that, "a" appends it to the list and "." stops.
    EXPECT_EQ(settings_files::safe_pickle_str(list_of({Value("caf\u00e9")})), "(lp0\nVcaf\u00e9\np1\na.");
}

TEST(TaggedFormTest, CharactersUpTo255InsideContainersReadBackUnchanged) {
    // The euro sign lies above 255 and cannot be a single byte, so it tests the escaped route
    // beside the direct one. The map puts an accented letter in a key as well.
    const Value value = list_of({Value("caf\u00e9 \u00ff\u0080 \u20ac"), map_of({{Value("\u00e0"), Value("x")}})});
    EXPECT_EQ(shown(settings_files::safe_pickle_obj(settings_files::safe_pickle_str(value))), shown(value));
}

TEST(TaggedFormTest, ALineMarkerInsideATextNeverReachesTheFile) {
    // Reading a settings file turns (ls_nl) into a line feed, which would cut a V line in two. The
    // second text puts another bracket directly before the marker.
    const Value value = list_of({Value("a(ls_nl)b"), Value("((ls_nl)")});
    const std::string text = settings_files::safe_pickle_str(value);
    EXPECT_EQ(text.find("(ls_nl)"), std::string::npos) << text;
    EXPECT_EQ(shown(settings_files::safe_pickle_obj(text)), shown(value));
}

TEST(TaggedFormTest, DatesHaveNoTaggedForm) {
    // The date sits inside a list, so the refusal has to come through the container as well.
    const Value in_list = list_of({Value(settings_files::Date{2024, 1, 5})});
    EXPECT_THROW(settings_files::tagged_bytes(in_list), common::TypeError);
}

TEST(TaggedFormTest, ReaderQuirksOfTheFormat) {
    struct ReadCase {
        std::string bytes;
        Value expected;
    };
    // I01 is the true value, while I1 and I007 are plain ints. In "(lp0\nI1\nap1\n0g0\n." the list
    // is popped and recalled, and must still hold the item appended after it was stored. Setting a
    // map item twice keeps the last value; 1 and 1.0 are the same key, and the first spelling
    // stays. The opcode 2 doubles the top, giving (1, 2, 2), and 1 drops everything down to the
    // last mark, which leaves (1).
    const ReadCase cases[] = {
        {"I01\n.", Value(true)},
        {"I1\n.", Value(1)},
        {"I-0\n.", Value(0)},
        {"I+5\n.", Value(5)},
        {"I007\n.", Value(7)},
        {"F1E5\n.", Value(100000.0)},
        {"F+1\n.", Value(1.0)},
        {"Finfinity\n.", Value(std::numeric_limits<double>::infinity())},
        {"V\\\\u0041\n.", Value("\\\\u0041")},       // an even run of backslashes escapes nothing
        {"V\\\\\\u0041\n.", Value("\\\\A")},         // an odd run does
        {"V\\x41\n.", Value("\\x41")},               // \x is no escape in a V line
        {"V\\u00E9\n.", Value("\u00e9")},
        {"S\"it's\"\n.", Value("it's")},
        {"S'a\\q'\n.", Value("a\\q")},               // an unknown escape keeps its backslash
        {"(I1\n.", Value(1)},                        // the stop code takes the top, mark or not
        {"I5\nI6\n.", Value(6)},
        {"(lp0\nI1\nap1\n0g0\n.", list_of({Value(1)})},
        {"(dp0\nVa\np1\nI1\nsVa\np2\nI2\ns.", map_of({{Value("a"), Value(2)}})},
        {"(dp0\nI1\nVx\nsF1.0\nVy\ns.", map_of({{Value(1), Value("y")}})},
        {"(Vk\nI1\nVj\nI2\nd.", map_of({{Value("k"), Value(1)}, {Value("j"), Value(2)}})},
        {"(I1\nI2\n2t.", tuple_of({Value(1), Value(2), Value(2)})},
        {"(I1\n(I2\n1t.", tuple_of({Value(1)})},
    };
    for (const ReadCase& c : cases) {
        const std::optional<Value> decoded = settings_files::try_decode_tagged_bytes(c.bytes);
        ASSERT_TRUE(decoded.has_value()) << c.bytes;
        EXPECT_EQ(shown(*decoded), shown(c.expected)) << c.bytes;
    }
}

TEST(TaggedFormTest, MalformedInputNeverDecodes) {
    // These are marks alone with no value between them, so the stop code finds nothing to return.
    const std::string deep_lists = std::string(2 * (settings_files::max_tagged_depth + 1), '(') + ".";
    std::string nested;  // each list holds the one before it
    // The loop makes one list more than the limit, and the appends below join them. With a limit
    // of 3 that would be four lists and three appends, so four levels.
    for (int i = 0; i <= settings_files::max_tagged_depth; ++i) {
        nested += "(l";
    }
    nested += std::string(settings_files::max_tagged_depth, 'a') + ".";
    // Each level holds the level below twice: 2^40 values from a few hundred bytes.
    std::string doubling = "(lp0\nI1\na";
    // Level 1 reads "(lp1\ng0\nag0\na": a new list that recalls list 0 twice. The refusal must
    // come before the values are expanded, or the test would exhaust memory.
    for (int level = 1; level <= 40; ++level) {
        doubling += "(lp" + std::to_string(level) + "\ng" + std::to_string(level - 1) + "\nag" +
                    std::to_string(level - 1) + "\na";
    }
    doubling += ".";

    // The groups cover a missing stop code, an empty stack or absent mark, numbers out of form or
    // range, broken escapes and quotes, bad memo keys, keys that cannot be hashed, and opcodes
    // outside the supported set. In "(lp0\nN0a." the null is popped again, so the append has only
    // the list left.
    const std::string cases[] = {
        "",
        "off",
        "N",
        "I1",
        "I5\n",
        "N. Smith",  // decodes: only what follows the stop code is junk
        "(.",
        "2.",
        "0.",
        "1.",
        "N2t.",
        "a.",
        "(lp0\nN0a.",
        "(I1\nd.",                           // a key without a value
        "Ifive\n.",
        "I1.5\n.",
        "L99999999999999999999L\n.",
        "L\n.",
        "F\n.",
        "Fnan(1)\n.",
        "F1e999\n.",
        "F 1.5\n.",
        "V\\u12\n.",
        "V\\ud800\n.",
        "V\\U00110000\n.",
        "S'abc\n.",
        "S'\xc3\xa9'\n.",
        "S'a\\'\n.",
        "S'\\x4'\n.",
        "g0\n.",
        "N(p-1\n.",
        "Np\n.",
        "(lp0\ng0\na.",                       // holds itself
        "(dp0\n(lp1\nI1\ns.",                 // a list as a key
        "(dp0\n(l(ltp1\nI1\ns.",              // a tuple holding a list as a key
        "NI1\na.",                            // append to no list
        "(lp0\nI1\nI2\ns.",                   // set an item of a list
        "cos\nsystem\n(S'true'\ntR.",         // names another kind of object
        "(i__builtin__\nobject\n.",
        "K\x05.",                             // binary opcodes are not the text form
        "].",
        deep_lists,
        nested,
        doubling,
    };
    for (const std::string& bytes : cases) {
        const std::optional<Value> decoded = settings_files::try_decode_tagged_bytes(bytes);
        // The one entry that must succeed: N pushes null and the stop code ends the reading before
        // the rest is looked at.
        if (bytes == "N. Smith") {
            EXPECT_TRUE(decoded.has_value() && decoded->is_null());
            continue;
        }
        // The streamed text is evaluated only when the check fails, and then decoded holds a
        // value, so the dereference never meets an empty optional.
        EXPECT_FALSE(decoded.has_value()) << bytes.substr(0, 60) << " gave " << decoded->repr().substr(0, 60);
    }
}

TEST(TaggedFormTest, ContainersJustWithinTheDepthLimitDecode) {
    std::string nested;
    // Exactly as many lists as the limit, joined by one append fewer. With a limit of 3 the input
    // would be "(l(l(laa.".
    for (int i = 0; i < settings_files::max_tagged_depth; ++i) {
        nested += "(l";
    }
    nested += std::string(settings_files::max_tagged_depth - 1, 'a') + ".";
    EXPECT_TRUE(settings_files::try_decode_tagged_bytes(nested).has_value());
}

TEST(TaggedFormTest, SafePickleObjReportsWhyATextDoesNotDecode) {
    // A try block is used because EXPECT_THROW checks only the type, not the message. FAIL leaves
    // the test at once if nothing is thrown.
    try {
        settings_files::safe_pickle_obj("(.");
        FAIL() << "no failure";
    } catch (const settings_files::TaggedFormError& error) {
        EXPECT_STREQ(error.what(), "unpickling stack underflow");
    }
    try {
        settings_files::safe_pickle_obj("g7\n.");
        FAIL() << "no failure";
    } catch (const settings_files::TaggedFormError& error) {
        EXPECT_STREQ(error.what(), "memo key not found");
    }
}

}  // namespace
}  // namespace settings_files_test
