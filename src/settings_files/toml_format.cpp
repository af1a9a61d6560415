/*
 * Reads TOML text into a Map and writes a Map back as TOML, behind the SettingsFormat interface. A
 * load first checks its options, then scans the text for nesting that goes too deep, and only then
 * lets toml++ parse it. The parsed tree is copied into Value types by two functions that call each
 * other, one for tables and one for nodes. Parse errors and unreadable dates both leave as
 * TOMLDecodeError with their line and column. Writing is handed to toml_document once the options
 * are known to be empty.
 */
#include "settings_files/toml_format.h"

#include <toml++/toml.h>

#include <algorithm>
#include <any>
#include <tuple>
#include <vector>

#include "common/repr.h"
#include "settings_files/mapping_type.h"
#include "settings_files/toml_nesting.h"
#include "settings_files/toml_writer.h"

namespace settings_files {

namespace {

// Only the beginning of the region is reported, so a fault that spans several lines is placed at
// its first character.
TOMLDecodeError decode_error_at(const std::string& reason, const toml::source_region& region) {
    return TOMLDecodeError(reason, region.begin.line, region.begin.column);
}

Date date_of(const toml::date& date) {
    return Date{date.year, date.month, date.day};
}

// toml++ reads nanoseconds; the finer digits are cut off.
TimeOfDay time_of_day_of(const toml::time& time) {
    // Integer division truncates: 999999999 nanoseconds become 999999 microseconds, never 1000000,
    // so no carry into the seconds can arise.
    return TimeOfDay{time.hour, time.minute, time.second, static_cast<int>(time.nanosecond / 1000)};
}

DateTime date_time_of(const toml::date_time& moment) {
    const TimeOfDay time = time_of_day_of(moment.time);
    DateTime value{date_of(moment.date), time.hour, time.minute, time.second, time.microsecond, std::nullopt};
    // The offset is set only when the text gives one, which is what keeps a local date-time apart
    // from one at offset zero. "+01:30" arrives here as 90 minutes.
    if (moment.offset) {
        value.utc_offset_minutes = moment.offset->minutes;
    }
    return value;
}

// Declared ahead because map_of and value_of call each other, one level of nesting at a time. The
// depth check in load bounds this recursion as well as the parser's.
Value value_of(const toml::node& node);

// The table's entries in the order their keys first appear in the text: toml::table keeps
// its keys sorted.
Map map_of(const toml::table& table) {
    // Pointers are enough here: the parsed table outlives this list, and only the pointers move
    // during the sort.
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    entries.reserve(table.size());
    for (const auto& [key, node] : table) {
        entries.emplace_back(&key, &node);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto& left, const auto& right) {
        const toml::source_position& a = left.first->source().begin;
        const toml::source_position& b = right.first->source().begin;
        return std::tie(a.line, a.column) < std::tie(b.line, b.column);
    });
    Map map;
    for (const auto& [key, node] : entries) {
        map.set(Value(std::string(key->str())), value_of(*node));
    }
    return map;
}

// A date or time the Value types do not hold, as a date in the year 0, fails where it stands.
template <class Make>
Value checked_date_or_time(const toml::node& node, Make make) {
    // Both the conversion and the building of the Value run inside the try, so a ValueError from
    // either one gains the node's place.
    try {
        return Value(make());
    } catch (const common::ValueError& failure) {
        throw decode_error_at(failure.what(), node.source());
    }
}

Value value_of(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::table:
            return Value(map_of(*node.as_table()));
        case toml::node_type::array: {
            List list;
            for (const toml::node& item : *node.as_array()) {
                list.items.push_back(value_of(item));
            }
            return Value(std::move(list));
        }
        case toml::node_type::string:
            return Value(node.as_string()->get());
        case toml::node_type::integer:
            return Value(node.as_integer()->get());
        case toml::node_type::floating_point:
            return Value(node.as_floating_point()->get());
        case toml::node_type::boolean:
            return Value(node.as_boolean()->get());
        case toml::node_type::date:
            return checked_date_or_time(node, [&] { return date_of(node.as_date()->get()); });
        case toml::node_type::time:
            return checked_date_or_time(node, [&] { return time_of_day_of(node.as_time()->get()); });
        case toml::node_type::date_time:
            return checked_date_or_time(node, [&] { return date_time_of(node.as_date_time()->get()); });
        case toml::node_type::none:
            break;
    }
    // Reached only through the none case or a type outside the enumeration, since the other cases
    // return.
    throw decode_error_at("Unknown TOML node", node.source());
}

// The pointer form of any_cast gives null for a wrong type instead of throwing std::bad_any_cast,
// so the caller sees the TypeError below. With no options the default-built MappingType is
// returned.
MappingType mapping_type_option(const FormatOptions& options) {
    MappingType mapping_type;
    for (const auto& [name, option] : options) {
        if (name != "_dict") {
            throw common::TypeError("The TOML reader has no option " + common::repr(name));
        }
        const MappingType* given = std::any_cast<MappingType>(&option);
        if (given == nullptr) {
            throw common::TypeError("The TOML reader's option '_dict' is a mapping type");
        }
        mapping_type = *given;
    }
    return mapping_type;
}

class TomlFormat final : public SettingsFormat {
public:
    Value load(std::string_view text, const FormatOptions& options) const override {
        // Options are checked before the text is looked at, so a wrong option fails the same way
        // whether or not the document is valid.
        const MappingType mapping_type = mapping_type_option(options);
        if (!mapping_type.is_mapping) {
            throw common::TypeError("Data was replaced with non dict type, got: " + mapping_type.name);
        }
        // This has to come before the parse: running out of stack inside toml++ could not be
        // caught as an exception.
        if (const std::optional<TomlTextPlace> place = find_nesting_beyond(text, max_toml_depth)) {
            throw TOMLDecodeError("Nested deeper than " + std::to_string(max_toml_depth) + " levels", place->line,
                                  place->column);
        }
        try {
            const toml::table document = toml::parse(text);
            return Value(map_of(document));
        } catch (const toml::parse_error& failure) {
            // Only toml++'s own error is translated here. A TOMLDecodeError thrown by map_of
            // inside the same try passes through unchanged, with the place it already has.
            throw decode_error_at(std::string(failure.description()), failure.source());
        }
    }

    std::string dump(const Map& data, const FormatOptions& options) const override {
        if (!options.empty()) {
            throw common::TypeError("The TOML writer has no option " + common::repr(options.begin()->first));
        }
        return toml_document(data);
    }
};

}  // namespace

TOMLDecodeError::TOMLDecodeError(const std::string& reason, std::size_t line, std::size_t column)
    : common::ValueError(reason + ": line " + std::to_string(line) + " column " + std::to_string(column)),
      reason_(reason),
      line_(line),
      column_(column) {}

const SettingsFormat& toml_format() {
    // Built on the first call and shared by all later ones; the object has no fields, so sharing
    // it carries nothing from one call to the next.
    static const TomlFormat format;
    return format;
}

}  // namespace settings_files
