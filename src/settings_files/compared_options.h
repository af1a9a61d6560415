#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "settings_files/no_value.h"
#include "settings_files/option_map.h"
#include "settings_files/value.h"

namespace settings_files {

class LineSettings;

// One side of a comparison of stores: a store's options, or a mapping held in a value, whose
// names may be of any kind with a hash (a number name never equals a text name).
class ComparedOptions {
public:
    // An entry's name: the text of a store's option, or the key of a mapping.
    struct Name {
        const std::string* text = nullptr;
        const Value* key = nullptr;
    };
    struct Entry {
        Name name;
        const Value* value;
    };

    ComparedOptions(const OptionMap& options) noexcept : source_(&options) {}
    ComparedOptions(const Map& mapping) noexcept : source_(&mapping) {}

    std::size_t size() const noexcept;
    // The entries in order; they point into the compared mapping.
    std::vector<Entry> entries() const;
    // The value held under a name of either kind of side, or null.
    const Value* find(const Name& name) const;

private:
    std::variant<const OptionMap*, const Map*> source_;
};

// An operand of the comparisons, named for the length of one call: NoValue (the operand left
// out), another store, a store's options, or a value, which is compared only when it holds a
// mapping.
class Comparand {
public:
    Comparand(NoValueType) noexcept {}
    Comparand(const LineSettings& store) noexcept : operand_(&store) {}
    Comparand(const OptionMap& options) noexcept : operand_(&options) {}
    Comparand(const Value& value) noexcept : operand_(&value) {}

    bool is_no_value() const noexcept { return std::holds_alternative<NoValueType>(operand_); }
    // The options of a store or the operand's mapping; none for NoValue or a value that holds
    // no mapping.
    std::optional<ComparedOptions> mapping() const;
    // The operand's kind as failure messages name it.
    std::string_view kind_name() const noexcept;

private:
    std::variant<NoValueType, const LineSettings*, const OptionMap*, const Value*> operand_;
};

// The same names, in any order.
bool same_option_names(const ComparedOptions& first, const ComparedOptions& second);
// The same distinct values, and every option of the first side held with an equal value by
// the second. Options only the second side holds count only through its distinct values, so
// the answer depends on the order of the sides. Lists and mappings, which have no hash, are
// compared too.
bool same_values(const ComparedOptions& first, const ComparedOptions& second);
// The same number of options, the same names and the same values.
bool same_settings(const ComparedOptions& first, const ComparedOptions& second);

}  // namespace settings_files
