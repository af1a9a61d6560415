/*
 * Turns a LineSettings store into bytes and back. On the way out, snapshot_bytes gathers the store
 * into one five-item tuple, passing option values through snapshot_value, and puts the fixed first
 * line before the tagged form. On the way in, read_snapshot checks that line, decodes the rest,
 * compares it with a fresh encoding, and only then takes the fields apart, with option_value
 * undoing snapshot_value. The two conversions mirror each other: a change to a tag, a field count
 * or the field order has to be made on both sides.
 */
#include "settings_files/store_snapshot.h"

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "common/error.h"
#include "settings_files/tagged_form.h"

namespace settings_files {

namespace {

constexpr std::string_view first_line = "LineSettings snapshot 1\n";
constexpr std::string_view date_tag = "date";
constexpr std::string_view date_time_tag = "datetime";
constexpr std::string_view time_of_day_tag = "time";
constexpr std::string_view tuple_tag = "tuple";

[[noreturn]] void throw_not_a_snapshot(const char* why) {
    throw common::ValueError(std::string("not a settings snapshot: ") + why);
}

Value optional_text(const std::optional<std::string>& text) {
    return text ? Value(*text) : Value();
}

// The tag goes in front of the items, so the date 5 March 2024 is stored as ("date", 2024, 3, 5).
Value tagged_tuple(std::string_view tag, std::vector<Value> items) {
    items.insert(items.begin(), Value(tag));
    return Value(Tuple{std::move(items)});
}

// A list or a mapping rebuilt with each item (each key and each value) converted; any other
// value as it is.
Value with_items_converted(const Value& value, Value (*convert)(const Value&)) {
    // Items go back through convert, which calls this function again for nested containers, so a
    // date inside a list inside a map is still reached.
    if (value.is(Kind::list)) {
        List list;
        for (const Value& item : value.as_list().items) {
            list.items.push_back(convert(item));
        }
        return Value(std::move(list));
    }
    if (value.is(Kind::map)) {
        Map map;
        for (const MapEntry& entry : value.as_map()) {
            map.set(convert(entry.key), convert(entry.value));
        }
        return Value(std::move(map));
    }
    return value;
}

// A value in the snapshot's terms: no dates or times, and every fixed-length sequence tagged.
Value snapshot_value(const Value& value) {
    switch (value.kind()) {
        case Kind::date: {
            const Date& date = value.as_date();
            return tagged_tuple(date_tag, {Value(date.year), Value(date.month), Value(date.day)});
        }
        case Kind::date_time: {
            const DateTime& moment = value.as_date_time();
            // A missing offset is stored as null rather than left out: the sequence keeps its nine
            // items, and "no offset" stays distinct from an offset of 0.
            const Value offset = moment.utc_offset_minutes ? Value(*moment.utc_offset_minutes) : Value();
            return tagged_tuple(date_time_tag, {Value(moment.date.year), Value(moment.date.month),
                                                Value(moment.date.day), Value(moment.hour), Value(moment.minute),
                                                Value(moment.second), Value(moment.microsecond), offset});
        }
        case Kind::time_of_day: {
            const TimeOfDay& time = value.as_time_of_day();
            return tagged_tuple(time_of_day_tag,
                                {Value(time.hour), Value(time.minute), Value(time.second), Value(time.microsecond)});
        }
        // Plain tuples are tagged too, so one that happens to begin with a tag word is not
        // mistaken for a date: ("date", 1, 2, 3) is stored as ("tuple", "date", 1, 2, 3) and comes
        // back unchanged.
        case Kind::tuple: {
            std::vector<Value> items;
            for (const Value& item : value.as_tuple().items) {
                items.push_back(snapshot_value(item));
            }
            return tagged_tuple(tuple_tag, std::move(items));
        }
        default:
            return with_items_converted(value, snapshot_value);
    }
}

// The range is checked before the cast, since narrowing could otherwise turn a wrong number into a
// plausible one: 4294967297 would become 1. Whether the number suits a month or an hour is not
// checked here.
int small_integer(const Value& field) {
    if (!field.is(Kind::integer) || field.as_integer() < INT32_MIN || field.as_integer() > INT32_MAX) {
        throw_not_a_snapshot("a date or time field is no integer");
    }
    return static_cast<int>(field.as_integer());
}

// Declared ahead because tagged_tuple_value and option_value call each other for nested sequences.
Value option_value(const Value& stored);

Value tagged_tuple_value(const std::vector<Value>& items) {
    if (items.empty() || !items.front().is_text()) {
        throw_not_a_snapshot("a fixed-length sequence without its tag");
    }
    const std::string& tag = items.front().as_text();
    if (tag == tuple_tag) {
        Tuple tuple;
        // Starts at 1 to skip the tag; a sequence holding the tag alone gives an empty tuple.
        for (std::size_t i = 1; i < items.size(); ++i) {
            tuple.items.push_back(option_value(items[i]));
        }
        return Value(std::move(tuple));
    }
    // The sizes here and below count the tag: 4 is the tag with year, month and day. A known tag
    // with the wrong number of items falls through to the failure at the end.
    if (tag == date_tag && items.size() == 4) {
        // The Value constructor refuses a date that does not exist.
        return Value(Date{small_integer(items[1]), small_integer(items[2]), small_integer(items[3])});
    }
    if (tag == date_time_tag && items.size() == 9) {
        DateTime moment{Date{small_integer(items[1]), small_integer(items[2]), small_integer(items[3])},
                        small_integer(items[4]), small_integer(items[5]), small_integer(items[6]),
                        small_integer(items[7])};
        if (!items[8].is_null()) {
            moment.utc_offset_minutes = small_integer(items[8]);
        }
        return Value(moment);
    }
    if (tag == time_of_day_tag && items.size() == 5) {
        return Value(TimeOfDay{small_integer(items[1]), small_integer(items[2]), small_integer(items[3]),
                               small_integer(items[4])});
    }
    throw_not_a_snapshot("an unknown tagged sequence");
}

// The value a snapshot_value stands for.
Value option_value(const Value& stored) {
    // A tuple in stored form never stands for itself, so its tag decides what is built; lists and
    // maps are only walked, and other values pass unchanged.
    switch (stored.kind()) {
        case Kind::tuple:
            return tagged_tuple_value(stored.as_tuple().items);
        default:
            return with_items_converted(stored, option_value);
    }
}

// Null means the field was absent; an empty text comes back as a present, empty string.
std::optional<std::string> text_field(const Value& field) {
    if (field.is_null()) {
        return std::nullopt;
    }
    if (!field.is_text()) {
        throw_not_a_snapshot("a field that is neither text nor None");
    }
    return field.as_text();
}

// The stored kind tells the header's shape: null for none, text for a single string, a list for
// separate lines. An empty list comes back as an empty set of lines, not as no header.
std::optional<LineSettings::Header> header_field(const Value& field) {
    if (!field.is(Kind::list)) {
        return text_field(field);
    }
    std::vector<std::string> lines;
    for (const Value& line : field.as_list().items) {
        if (!line.is_text()) {
            throw_not_a_snapshot("a comment line that is no text");
        }
        lines.push_back(line.as_text());
    }
    return lines;
}

}  // namespace

std::string snapshot_bytes(const LineSettings& store) {
    Value header;
    if (store.header) {
        if (const auto* lines = std::get_if<std::vector<std::string>>(&*store.header)) {
            List list;
            for (const std::string& line : *lines) {
                list.items.emplace_back(line);
            }
            header = Value(std::move(list));
        } else {
            header = Value(std::get<std::string>(*store.header));
        }
    }
    Map options;
    for (const auto& [option, value] : *store.settings) {
        options.set(Value(option), snapshot_value(value));
    }
    // read_snapshot takes these items by position, 0 to 4, so their order is part of the file
    // form.
    const Value whole(Tuple{{optional_text(store.configfile), optional_text(store.name),
                             optional_text(store.version), std::move(header), Value(std::move(options))}});
    return std::string(first_line) + tagged_bytes(whole);
}

StoreSnapshot read_snapshot(std::string_view bytes) {
    if (!bytes.starts_with(first_line)) {
        throw_not_a_snapshot("its first line is missing");
    }
    const std::string_view tagged = bytes.substr(first_line.size());
    const Value whole = decode_tagged_bytes(tagged);
    // The reader stops at the first stop code and takes memo recalls; only the very bytes
    // the writer makes for this value are a whole snapshot.
    if (tagged_bytes(whole) != tagged) {
        throw_not_a_snapshot("it is not the form this program writes");
    }
    // The order of these tests matters: the kind is known before as_tuple is called, and the size
    // before item 4 is touched.
    if (!whole.is(Kind::tuple) || whole.as_tuple().items.size() != 5 || !whole.as_tuple().items[4].is(Kind::map)) {
        throw_not_a_snapshot("it does not hold the five fields of a store");
    }
    const std::vector<Value>& fields = whole.as_tuple().items;
    StoreSnapshot snapshot{text_field(fields[0]), text_field(fields[1]), text_field(fields[2]),
                           header_field(fields[3]), OptionMap()};
    for (const MapEntry& entry : fields[4].as_map()) {
        if (!entry.key.is_text()) {
            throw_not_a_snapshot("an option name that is no text");
        }
        snapshot.settings.set(entry.key.as_text(), option_value(entry.value));
    }
    return snapshot;
}

std::optional<std::string> default_snapshot_name(const std::optional<std::string>& configfile) {
    constexpr std::string_view conf = ".conf";
    constexpr std::string_view pkl = ".pkl";
    if (!configfile || configfile->find(conf) == std::string::npos) {
        return std::nullopt;
    }
    std::string name;
    std::size_t start = 0;
    // Each match is replaced wherever it stands, not only at the end: "a.conf.d/b.conf" gives
    // "a.pkl.d/b.pkl". The search resumes after the match, at 6 and then at 15, which is the end,
    // so the last append adds nothing.
    for (std::size_t found; (found = configfile->find(conf, start)) != std::string::npos; start = found + conf.size()) {
        name.append(*configfile, start, found - start).append(pkl);
    }
    name.append(*configfile, start);
    return name;
}

}  // namespace settings_files
