/*
 * Compares option mappings by name and by value through pointers into them. A Comparand first
 * narrows an operand to an optional ComparedOptions, whose size, entries and find hide whether the
 * side is an OptionMap or a Map. The comparison functions then walk the first side's entries and
 * look each name up in the second, with DistinctValues comparing the sets of values. The mappings
 * must outlive these views and stay unchanged while a comparison runs.
 */
#include "settings_files/compared_options.h"

#include <algorithm>
#include <unordered_set>

#include "common/overloaded.h"
#include "settings_files/line_settings.h"

namespace settings_files {

namespace {

using common::Overloaded;

// Hashes the value rather than its address, so equal values held by different sides land in the
// same bucket. It is applied only to values whose unhashable_reason is null.
struct PointeeHash {
    std::size_t operator()(const Value* value) const { return value->hash(); }
};

struct PointeeEqual {
    bool operator()(const Value* left, const Value* right) const noexcept { return *left == *right; }
};

// The distinct values of one side under the values' own equality. Values with a hash are
// kept in a hash set; lists and mappings, which have none, in a list searched by equality.
// Equal values either both have a hash or both lack one, so the two parts never overlap.
class DistinctValues {
public:
    explicit DistinctValues(const ComparedOptions& side) {
        // The vector of entries is gone after the loop, but the pointers kept from it lead into
        // the mapping itself and outlast it.
        for (const ComparedOptions::Entry& entry : side.entries()) {
            if (entry.value->unhashable_reason() == nullptr) {
                hashable_.insert(entry.value);
            } else if (!holds_unhashable(*entry.value)) {
                // Duplicates are dropped here as the set drops them above, because operator==
                // relies on the sizes being counts of distinct values: 1, 1, [2], [2] leaves one
                // value in each part.
                unhashable_.push_back(entry.value);
            }
        }
    }

    bool operator==(const DistinctValues& other) const {
        // With no duplicates in either part, equal sizes plus containment one way prove equal
        // sets. Without the size test, {1} would match {1, 2}.
        if (hashable_.size() != other.hashable_.size() || unhashable_.size() != other.unhashable_.size()) {
            return false;
        }
        const bool hashable_held = std::all_of(hashable_.begin(), hashable_.end(), [&](const Value* value) {
            return other.hashable_.contains(value);
        });
        return hashable_held && std::all_of(unhashable_.begin(), unhashable_.end(), [&](const Value* value) {
                   return other.holds_unhashable(*value);
               });
    }

private:
    bool holds_unhashable(const Value& value) const {
        // A linear scan, so comparing two sides with n distinct lists each can take about n * n
        // equality tests.
        return std::any_of(unhashable_.begin(), unhashable_.end(), [&](const Value* held) { return *held == value; });
    }

    std::unordered_set<const Value*, PointeeHash, PointeeEqual> hashable_;
    std::vector<const Value*> unhashable_;
};

}  // namespace

std::size_t ComparedOptions::size() const noexcept {
    return std::visit([](const auto* source) { return source->size(); }, source_);
}

std::vector<ComparedOptions::Entry> ComparedOptions::entries() const {
    std::vector<Entry> entries;
    entries.reserve(size());
    std::visit(Overloaded{
                   [&](const OptionMap* options) {
                       for (const auto& [name, value] : *options) {
                           // Each name has exactly one of its two pointers set; find tests for
                           // null to learn which.
                           entries.push_back(Entry{Name{&name, nullptr}, &value});
                       }
                   },
                   [&](const Map* mapping) {
                       for (const MapEntry& entry : *mapping) {
                           entries.push_back(Entry{Name{nullptr, &entry.key}, &entry.value});
                       }
                   },
               },
               source_);
    return entries;
}

const Value* ComparedOptions::find(const Name& name) const {
    return std::visit(Overloaded{
                          [&](const OptionMap* options) -> const Value* {
                              if (name.text != nullptr) {
                                  return options->find(*name.text);
                              }
                              // A mapping key that is not text cannot name a store's option, so it
                              // counts as not found.
                              return name.key->is_text() ? options->find(name.key->as_text()) : nullptr;
                          },
                          [&](const Map* mapping) -> const Value* {
                              // The mapping is keyed by values, so an option's text is wrapped in
                              // a temporary Value for the lookup.
                              return name.key != nullptr ? mapping->find(*name.key) : mapping->find(Value(*name.text));
                          },
                      },
                      source_);
}

std::optional<ComparedOptions> Comparand::mapping() const {
    return std::visit(Overloaded{
                          [](NoValueType) -> std::optional<ComparedOptions> { return std::nullopt; },
                          [](const LineSettings* store) -> std::optional<ComparedOptions> { return *store->settings; },
                          [](const OptionMap* options) -> std::optional<ComparedOptions> { return *options; },
                          [](const Value* value) -> std::optional<ComparedOptions> {
                              if (value->is(Kind::map)) {
                                  return value->as_map();
                              }
                              return std::nullopt;
                          },
                      },
                      operand_);
}

std::string_view Comparand::kind_name() const noexcept {
    return std::visit(Overloaded{
                          [](NoValueType) -> std::string_view { return "__NoValue"; },
                          [](const LineSettings*) -> std::string_view { return "LineSettings"; },
                          [](const OptionMap*) -> std::string_view { return "dict"; },
                          [](const Value* value) { return value->kind_name(); },
                      },
                      operand_);
}

bool same_option_names(const ComparedOptions& first, const ComparedOptions& second) {
    // Names are unique on each side, so equal sizes and every first name found make equal sets.
    if (first.size() != second.size()) {
        return false;
    }
    const std::vector<ComparedOptions::Entry> entries = first.entries();
    return std::all_of(entries.begin(), entries.end(),
                       [&](const ComparedOptions::Entry& entry) { return second.find(entry.name) != nullptr; });
}

bool same_values(const ComparedOptions& first, const ComparedOptions& second) {
    // Comparing the distinct values first is what lets extra options on the second side matter.
    // With {a: 1, b: 2} against {a: 1, b: 2, c: 2} both sets are {1, 2} and a and b match, so the
    // answer is true; with the sides swapped, c is not found and it is false.
    if (!(DistinctValues(first) == DistinctValues(second))) {
        return false;
    }
    const std::vector<ComparedOptions::Entry> entries = first.entries();
    return std::all_of(entries.begin(), entries.end(), [&](const ComparedOptions::Entry& entry) {
        const Value* other = second.find(entry.name);
        // The null test must come first: a name the second side lacks is a difference, not a value
        // to read.
        return other != nullptr && *other == *entry.value;
    });
}

bool same_settings(const ComparedOptions& first, const ComparedOptions& second) {
    // Once the names match, neither side holds an option the other lacks, so the order of the
    // sides no longer affects same_values.
    return first.size() == second.size() && same_option_names(first, second) && same_values(first, second);
}

}  // namespace settings_files
