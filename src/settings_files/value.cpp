/*
 * Implements the option value, a variant of eleven kinds, and the ordered mapping that can be one
 * of them. A Map keeps its entries in a vector and finds them through an index from key hash to
 * vector position, so set() and erase() must keep the two in step. Lookup narrows by hash and
 * settles by ==, which is why hash() and operator== must be changed together: equal values have to
 * give equal hashes. Containers compare, and tuples hash, by recursing into their items.
 */
#include "settings_files/value.h"

#include <bit>
#include <cmath>
#include <functional>
#include <utility>

#include "common/error.h"
#include "common/format.h"
#include "common/overloaded.h"
#include "settings_files/mixed_hash.h"

namespace settings_files {

namespace {

using common::Overloaded;

// The integer a double equals exactly, when there is one.
std::optional<std::int64_t> exact_integer(double number) {
    // 2^63 is the first double past the int64 range.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0) || std::trunc(number) != number) {
        // NaN fails the first comparison, so the negated range test catches it along with the
        // infinities; casting any of these to int64 would be undefined.
        return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
}

// The real is turned into an integer, not the other way round: 9007199254740993 as a double rounds
// to 9007199254740992.0, and two different numbers would pass as equal.
bool numbers_equal(std::int64_t integer, double real) {
    const std::optional<std::int64_t> exact = exact_integer(real);
    return exact && *exact == integer;
}

// The result depends on the order of the two arguments, so (1, 2) and (2, 1) as a rule hash apart.
std::size_t combine(std::size_t seed, std::size_t hash) {
    return seed ^ (hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t integer_hash(std::int64_t number) {
    return mixed_hash(static_cast<std::uint64_t>(number));
}

// One with an offset never equals one without. Two with offsets are compared by their place on the
// timeline alone, not field by field.
bool date_times_equal(const DateTime& left, const DateTime& right) {
    if (left.utc_offset_minutes.has_value() != right.utc_offset_minutes.has_value()) {
        return false;
    }
    if (left.utc_offset_minutes) {
        return timeline_microseconds(left) == timeline_microseconds(right);
    }
    return left.date == right.date && left.hour == right.hour && left.minute == right.minute &&
           left.second == right.second && left.microsecond == right.microsecond;
}

// Keys are unique within a map, so when the sizes match and each left key is found on the right,
// the right has no key left over.
bool maps_equal(const Map& left, const Map& right) {
    if (left.size() != right.size()) {
        return false;
    }
    for (const MapEntry& entry : left) {
        const Value* other = right.find(entry.key);
        if (other == nullptr || !(*other == entry.value)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Goes through set(), so for a repeated key the last value wins at the first place: {a: 1, b: 2,
// a: 3} becomes {a: 3, b: 2}.
Map::Map(std::initializer_list<MapEntry> entries) {
    for (const MapEntry& entry : entries) {
        set(entry.key, entry.value);
    }
}

// Different keys may share a hash, so each candidate is compared in full. Returns entries_.size()
// for a missing key; key_hash must be key.hash().
std::size_t Map::position_of(const Value& key, std::size_t key_hash) const {
    const auto [first, last] = positions_by_hash_.equal_range(key_hash);
    for (auto it = first; it != last; ++it) {
        if (entries_[it->second].key == key) {
            return it->second;
        }
    }
    return entries_.size();
}

void Map::set(Value key, Value value) {
    // Hashing comes first, so a key without a hash throws before anything changes.
    const std::size_t key_hash = key.hash();
    const std::size_t position = position_of(key, key_hash);
    if (position < entries_.size()) {
        entries_[position].value = std::move(value);
        return;
    }
    entries_.push_back(MapEntry{std::move(key), std::move(value)});
    // position was entries_.size() before the push, which is the index the new entry now has: 2
    // for the third key.
    positions_by_hash_.emplace(key_hash, position);
}

// The pointer leads into entries_, so adding or erasing a key may leave it dangling.
const Value* Map::find(const Value& key) const {
    std::size_t key_hash = 0;
    try {
        key_hash = key.hash();
    } catch (const common::TypeError&) {
        return nullptr;  // no key without a hash can be present
    }
    const std::size_t position = position_of(key, key_hash);
    return position < entries_.size() ? &entries_[position].value : nullptr;
}

Value* Map::find(const Value& key) {
    // as_const picks the const overload; without it this would call itself. The non-const
    // accessors of Value work the same way.
    return const_cast<Value*>(std::as_const(*this).find(key));
}

bool Map::erase(const Value& key) {
    std::size_t key_hash = 0;
    try {
        key_hash = key.hash();
    } catch (const common::TypeError&) {
        return false;
    }
    const std::size_t position = position_of(key, key_hash);
    if (position == entries_.size()) {
        return false;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
    // The entries behind the erased one moved down by one, so the whole index is walked: erasing
    // position 1 of four drops that mapping and turns 2 and 3 into 1 and 2.
    for (auto it = positions_by_hash_.begin(); it != positions_by_hash_.end();) {
        if (it->second == position) {
            it = positions_by_hash_.erase(it);
            continue;
        }
        if (it->second > position) {
            --it->second;
        }
        ++it;
    }
    return true;
}

std::size_t Map::size() const noexcept {
    return entries_.size();
}

bool Map::empty() const noexcept {
    return entries_.empty();
}

const std::vector<MapEntry>& Map::entries() const noexcept {
    return entries_;
}

std::vector<MapEntry>::const_iterator Map::begin() const noexcept {
    return entries_.begin();
}

std::vector<MapEntry>::const_iterator Map::end() const noexcept {
    return entries_.end();
}

void throw_integer_out_of_range() {
    throw common::ValueError("integer out of the 64-bit range of option values");
}

Value::Value(std::string text) noexcept : data_(std::in_place_type<std::string>, std::move(text)) {}
Value::Value(std::string_view text) : data_(std::in_place_type<std::string>, text) {}
// text must not be null and must end in a zero byte.
Value::Value(const char* text) : data_(std::in_place_type<std::string>, text) {}
Value::Value(bool flag) noexcept : data_(std::in_place_type<bool>, flag) {}
void Value::set_integer(std::int64_t number) noexcept {
    data_.emplace<std::int64_t>(number);
}

Value::Value(double number) noexcept : data_(std::in_place_type<double>, number) {}

// The check throws before the value is built, so no Value holds a date that fails it. The two
// constructors below keep the same rule.
Value::Value(Date date) {
    check_date(date);
    data_.emplace<Date>(date);
}

Value::Value(DateTime date_time) {
    check_date_time(date_time);
    data_.emplace<DateTime>(date_time);
}

Value::Value(TimeOfDay time) {
    check_time_of_day(time);
    data_.emplace<TimeOfDay>(time);
}

Value::Value(List list) noexcept : data_(std::in_place_type<List>, std::move(list)) {}
Value::Value(Tuple tuple) noexcept : data_(std::in_place_type<Tuple>, std::move(tuple)) {}
Value::Value(Map map) noexcept : data_(std::in_place_type<Map>, std::move(map)) {}

Kind Value::kind() const noexcept {
    // The alternatives of data_ stand in the order of Kind.
    return static_cast<Kind>(data_.index());
}

std::string_view Value::kind_name() const noexcept {
    // Indexed by the variant's position, so a new kind needs its name at the same place here as in
    // Kind and data_.
    static constexpr std::string_view names[] = {"NoneType", "str",  "bool", "int",   "float", "date",
                                                 "datetime", "time", "list", "tuple", "dict"};
    return names[data_.index()];
}

void Value::throw_kind_error(std::string_view wanted) const {
    // A string_view need not end in a zero byte, so %.*s gets each length, which printf wants as
    // an int.
    throw common::TypeError(common::format_printf("expected a %.*s value, got %.*s", static_cast<int>(wanted.size()),
                                                  wanted.data(), static_cast<int>(kind_name().size()),
                                                  kind_name().data()));
}

// Held alone decides the match; wanted only goes into the message. Nothing is converted, so
// as_integer() throws for true although true == 1.
template <class Held>
const Held& Value::held(std::string_view wanted) const {
    if (const auto* held = std::get_if<Held>(&data_)) {
        return *held;
    }
    throw_kind_error(wanted);
}

const std::string& Value::as_text() const {
    return held<std::string>("str");
}

bool Value::as_bool() const {
    return held<bool>("bool");
}

std::int64_t Value::as_integer() const {
    return held<std::int64_t>("int");
}

double Value::as_real() const {
    return held<double>("float");
}

const Date& Value::as_date() const {
    return held<Date>("date");
}

const DateTime& Value::as_date_time() const {
    return held<DateTime>("datetime");
}

const TimeOfDay& Value::as_time_of_day() const {
    return held<TimeOfDay>("time");
}

const List& Value::as_list() const {
    return held<List>("list");
}

const Tuple& Value::as_tuple() const {
    return held<Tuple>("tuple");
}

const Map& Value::as_map() const {
    return held<Map>("dict");
}

List& Value::as_list() {
    return const_cast<List&>(std::as_const(*this).as_list());
}

Tuple& Value::as_tuple() {
    return const_cast<Tuple&>(std::as_const(*this).as_tuple());
}

Map& Value::as_map() {
    return const_cast<Map&>(std::as_const(*this).as_map());
}

// Texts count by length alone, so "false" and "0" are true; -0.0 is false and NaN is true.
bool Value::truth() const noexcept {
    return std::visit(Overloaded{
                          [](std::monostate) { return false; },
                          [](const std::string& text) { return !text.empty(); },
                          [](bool flag) { return flag; },
                          [](std::int64_t number) { return number != 0; },
                          [](double number) { return number != 0.0; },
                          [](const Date&) { return true; },
                          [](const DateTime&) { return true; },
                          [](const TimeOfDay&) { return true; },
                          [](const List& list) { return !list.items.empty(); },
                          [](const Tuple& tuple) { return !tuple.items.empty(); },
                          [](const Map& map) { return !map.empty(); },
                      },
                      data_);
}

// Bools, integers and whole reals within the int64 range share integer_hash(), because operator==
// lets them equal one another: true, 1 and 1.0 must lead to the same map entry.
std::size_t Value::hash() const {
    return std::visit(
        Overloaded{
            [](std::monostate) -> std::size_t { return 0x6e6f6e65; },
            [](const std::string& text) -> std::size_t { return std::hash<std::string>{}(text); },
            [](bool flag) -> std::size_t { return integer_hash(flag ? 1 : 0); },
            [](std::int64_t number) -> std::size_t { return integer_hash(number); },
            [](double number) -> std::size_t {
                // Equal numbers hash alike: 2.0 as the integer 2.
                if (const std::optional<std::int64_t> exact = exact_integer(number)) {
                    return integer_hash(*exact);
                }
                // Fractions, infinities, NaN and reals past int64 get here. -0.0 took the integer
                // path, so no two equal reals arrive with different bits.
                return mixed_hash(std::bit_cast<std::uint64_t>(number));
            },
            [](const Date& date) -> std::size_t {
                return combine(combine(integer_hash(date.year), integer_hash(date.month)), integer_hash(date.day));
            },
            [](const DateTime& date_time) -> std::size_t { return integer_hash(timeline_microseconds(date_time)); },
            [](const TimeOfDay& time) -> std::size_t {
                // 01:02:03.5 gives 3723 seconds, then 3723500000 microseconds.
                const std::int64_t seconds = (time.hour * 60 + time.minute) * 60 + time.second;
                return integer_hash(seconds * 1'000'000 + time.microsecond);
            },
            [this](const List&) -> std::size_t { throw common::TypeError(unhashable_reason()); },
            [](const Tuple& tuple) -> std::size_t {
                std::size_t seed = tuple.items.size();
                for (const Value& item : tuple.items) {
                    // An item without a hash throws from here, so a tuple holding a list has no
                    // hash either.
                    seed = combine(seed, item.hash());
                }
                return seed;
            },
            [this](const Map&) -> std::size_t { throw common::TypeError(unhashable_reason()); },
        },
        data_);
}

// Searches tuples depth first and returns the first reason found: (1, (2, [3])) gives the one for
// 'list'. It must stay in step with hash(), whose throwing branches build their error from it and
// need a non-null result.
const char* Value::unhashable_reason() const noexcept {
    if (is(Kind::list)) {
        return "unhashable type: 'list'";
    }
    if (is(Kind::map)) {
        return "unhashable type: 'dict'";
    }
    if (is(Kind::tuple)) {
        for (const Value& item : as_tuple().items) {
            if (const char* reason = item.unhashable_reason()) {
                return reason;
            }
        }
    }
    return nullptr;
}

bool operator==(const Value& left, const Value& right) noexcept {
    const Kind left_kind = left.kind();
    const Kind right_kind = right.kind();
    const auto is_number = [](Kind kind) { return kind == Kind::boolean || kind == Kind::integer || kind == Kind::real; };
    if (is_number(left_kind) && is_number(right_kind)) {
        if (left_kind == Kind::real && right_kind == Kind::real) {
            // Floating-point comparison, so NaN does not equal itself.
            return left.as_real() == right.as_real();
        }
        const auto integer_of = [](const Value& value) {
            return value.is(Kind::boolean) ? std::int64_t{value.as_bool()} : value.as_integer();
        };
        if (left_kind == Kind::real) {
            return numbers_equal(integer_of(right), left.as_real());
        }
        if (right_kind == Kind::real) {
            return numbers_equal(integer_of(left), right.as_real());
        }
        return integer_of(left) == integer_of(right);
    }
    if (left_kind != right_kind) {
        return false;
    }
    switch (left_kind) {
        case Kind::null:
            return true;
        case Kind::text:
            return left.as_text() == right.as_text();
        case Kind::date:
            return left.as_date() == right.as_date();
        case Kind::date_time:
            return date_times_equal(left.as_date_time(), right.as_date_time());
        case Kind::time_of_day:
            return left.as_time_of_day() == right.as_time_of_day();
        case Kind::list:
            return left.as_list().items == right.as_list().items;
        case Kind::tuple:
            return left.as_tuple().items == right.as_tuple().items;
        case Kind::map:
            return maps_equal(left.as_map(), right.as_map());
        // The number kinds have no case because they returned above. A new kind without a case
        // would land here and never equal itself.
        default:
            return false;
    }
}

}  // namespace settings_files
