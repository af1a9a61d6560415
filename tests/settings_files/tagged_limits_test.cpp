// Crafted and extreme values: what the tagged form's reader and writer do at their limits.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings_files/allocation_counter.h"
#include "settings_files/line_settings.h"
#include "settings_files/tagged_form.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

// The count must not be negative: converted to size_t it would ask reserve for an enormous size.
std::string repeated(const std::string& piece, int times) {
    std::string result;
    result.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) {
        result += piece;
    }
    return result;
}

TEST(TaggedLimitsTest, CopiesOfATextCostMemoryInProportionToTheInput) {
    // Copying the text for each recall would take 4000 times 64 KiB, about 250 MiB, from an input
    // of well under 100 KiB.
    const std::string text(64 * 1024, 'x');
    const int copies = 4000;
    struct Shape {
        const char* name;
        std::string bytes;
        bool decodes;
    };
    const Shape shapes[] = {
        {"DUP", "V" + text + "\n" + std::string(copies, '2') + ".", true},
        {"PUT and GET", "V" + text + "\np0\n" + repeated("g0\n", copies) + ".", true},
        {"a list of recalled texts", "(lp0\nV" + text + "\np1\na" + repeated("g1\na", copies) + ".", false},
        // Each copy of the map copies its key again.
        {"a list of recalled maps", "(lp0\n(dp1\nV" + text + "\np2\nNsa" + repeated("g1\na", copies) + ".", false},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // The shapes were built before this first reading, so their own bytes stay out of the
        // difference.
        const std::size_t before = bytes_allocated();
        const std::optional<Value> decoded = settings_files::try_decode_tagged_bytes(shape.bytes);
        const std::size_t used = bytes_allocated() - before;
        // For DUP the input is 69,539 bytes, so the bound is about 2.1 MB: room for a few copies
        // of the text, but not for thousands.
        EXPECT_LE(used, 16 * shape.bytes.size() + (1u << 20));
        // The first two shapes leave their copies on the stack and return just one text. The list
        // shapes would have to hold thousands of copies in the result, so they must be refused.
        ASSERT_EQ(decoded.has_value(), shape.decodes);
        if (shape.decodes) {
            EXPECT_EQ(*decoded, Value(text));
        }
    }
}

TEST(TaggedLimitsTest, NumericKeysSpreadOverTheBucketsOfAnyTableSize) {
    // Prime bucket counts of GCC's hash tables, and a power of two as other libraries use.
    for (const std::int64_t buckets : {97LL, 14033LL, 116731LL, 65536LL}) {
        SCOPED_TRACE(buckets);
        const std::int64_t keys = 4096;
        std::set<std::size_t> integer_buckets;
        std::set<std::size_t> real_buckets;
        for (std::int64_t k = 1; k <= keys; ++k) {
            // The keys are multiples of the bucket count, so a hash that returned the number
            // itself would put them all in bucket 0.
            integer_buckets.insert(Value(k * buckets).hash() % static_cast<std::size_t>(buckets));
            // The added half keeps the reals from being whole numbers, so they cannot simply share
            // the hash of an equal integer.
            real_buckets.insert(Value(static_cast<double>(k * buckets) + 0.5).hash() % static_cast<std::size_t>(buckets));
        }
        // Half of the best possible spread is enough: 48 buckets out of 97, or 2048 when the table
        // has more buckets than there are keys.
        const std::size_t spread = static_cast<std::size_t>(std::min(buckets, keys) / 2);
        EXPECT_GE(integer_buckets.size(), spread);
        EXPECT_GE(real_buckets.size(), spread);
    }
}

// A list holding a list ... depth containers deep, built and taken apart without recursion.
Value nested_lists(int depth) {
    // Depth 0 is the plain number 1, and depth 2 is [[1]].
    Value value(1);
    for (int i = 0; i < depth; ++i) {
        std::vector<Value> items;
        // Moving keeps each step cheap. A braced list would copy its item, and with it the whole
        // nest built so far.
        items.push_back(std::move(value));
        value = Value(settings_files::List{std::move(items)});
    }
    return value;
}

// Destroying a very deep value in one go can recurse once per level and exhaust the stack. This
// peels off the outermost list each time, until it meets an empty list or another kind.
void take_apart(Value& value) {
    while (value.is(Kind::list) && !value.as_list().items.empty()) {
        // The inner value has to leave its list before the assignment, because assigning to value
        // releases the list that held it.
        Value inner = std::move(value.as_list().items.front());
        value = std::move(inner);
    }
}

TEST(TaggedLimitsTest, TheWriterWritesExactlyWhatTheReaderAccepts) {
    const int limit = settings_files::max_tagged_depth;
    const Value deepest = nested_lists(limit);
    EXPECT_EQ(shown(settings_files::decode_tagged_bytes(settings_files::tagged_bytes(deepest))), shown(deepest));

    // The reader makes a map's key on its own, so a key's depth counts from the key.
    Value deep_key = Value(settings_files::Tuple{});
    // The empty tuple is already one level, so starting at 1 makes the key exactly limit levels
    // deep.
    for (int i = 1; i < limit; ++i) {
        deep_key = Value(settings_files::Tuple{{deep_key}});
    }
    const Value keyed = Value(settings_files::Map{{deep_key, Value("v")}});
    Value deep_map = keyed;
    // The map counts as the first level and the lists add limit - 1 more. The key inside has its
    // own full depth, yet the whole must still be accepted.
    for (int i = 1; i < limit; ++i) {
        deep_map = Value(settings_files::List{{deep_map}});
    }
    EXPECT_EQ(shown(settings_files::decode_tagged_bytes(settings_files::tagged_bytes(deep_map))), shown(deep_map));

    // Each of the three goes one level too far in its own way: through plain lists, through the
    // key's tuple taken as a value, and through one more list around the map.
    for (const Value& too_deep : {nested_lists(limit + 1), Value(settings_files::Tuple{{deep_key}}),
                                  Value(settings_files::List{{deep_map}})}) {
        EXPECT_THROW(settings_files::tagged_bytes(too_deep), common::ValueError);
    }
}

TEST(TaggedLimitsTest, SaveRefusesAValueNestedDeeperThanTheReaderAcceptsAndLeavesTheFile) {
    test_support::TemporaryFolder folder;
    const std::string file = folder.file("opts.ini");
    // The first depth is just past the limit. The second is far past it, where a writer that
    // followed the nest to its bottom could run out of stack.
    for (const int depth : {settings_files::max_tagged_depth + 1, 100'000}) {
        SCOPED_TRACE(depth);
        settings_files::LineSettings store(file);
        store.setsave("kept", Value("yes"));
        const std::string before = test_support::read_bytes(file);

        // Storing the value in memory succeeds; the refusal belongs to save, which has to find it
        // before the file is touched.
        store.set("deep", nested_lists(depth));
        const std::exception_ptr failure = failure_of([&] { store.save(); });
        // The outer error says that saving failed and its cause says why. The text must also name
        // the option, so that a user can find the value.
        EXPECT_EQ(failure_chain(failure), (std::vector<std::string>{"lsSaveError", "ValueError"}));
        EXPECT_NE(failure_text(failure).find("deep"), std::string::npos) << failure_text(failure);
        EXPECT_EQ(test_support::read_bytes(file), before);
        // The nest is taken apart inside the store, before the store's destructor would have to
        // release it level by level.
        take_apart(*store.settings->find("deep"));
    }
}

}  // namespace
}  // namespace settings_files_test
