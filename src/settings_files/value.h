#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "settings_files/date_time.h"

namespace settings_files {

// The value of one option, shared by every settings store.
//
// Equality: texts by their characters; numbers by numeric value, exactly (1 == 1.0 == true);
// a text never equals a number; a date, a date-time and a time of day never equal one
// another; a List never equals a Tuple; maps by their entries, in any order. hash() agrees
// with equality and throws common::TypeError for a List or a Map (or a Tuple holding one), as
// they can change.
// Every constructor is explicit, so "off" never turns into a bool by accident.

class Value;
struct MapEntry;

// A growable sequence.
struct List {
    std::vector<Value> items;
};

// A fixed-length sequence.
struct Tuple {
    std::vector<Value> items;
};

// A mapping that keeps its keys in the order they were first set.
class Map {
public:
    Map() = default;
    Map(std::initializer_list<MapEntry> entries);

    // A key already present keeps its place and takes the new value.
    // common::TypeError when the key has no hash.
    void set(Value key, Value value);
    const Value* find(const Value& key) const;
    Value* find(const Value& key);
    // Takes the key out; the others keep their order. False when the key is not there.
    bool erase(const Value& key);

    std::size_t size() const noexcept;
    bool empty() const noexcept;
    const std::vector<MapEntry>& entries() const noexcept;
    std::vector<MapEntry>::const_iterator begin() const noexcept;
    std::vector<MapEntry>::const_iterator end() const noexcept;

private:
    std::size_t position_of(const Value& key, std::size_t key_hash) const;

    std::vector<MapEntry> entries_;
    std::unordered_multimap<std::size_t, std::size_t> positions_by_hash_;
};

enum class Kind { null, text, boolean, integer, real, date, date_time, time_of_day, list, tuple, map };

class Value {
public:
    Value() noexcept = default;  // null
    explicit Value(std::string text) noexcept;
    explicit Value(std::string_view text);
    explicit Value(const char* text);
    explicit Value(bool flag) noexcept;
    template <std::integral Number>
        requires(!std::same_as<Number, bool> && !std::same_as<Number, char> && !std::same_as<Number, wchar_t> &&
                 !std::same_as<Number, char8_t> && !std::same_as<Number, char16_t> &&
                 !std::same_as<Number, char32_t>)
    explicit Value(Number number);
    explicit Value(double number) noexcept;
    // common::ValueError for a date or time that does not exist.
    explicit Value(Date date);
    explicit Value(DateTime date_time);
    explicit Value(TimeOfDay time);
    explicit Value(List list) noexcept;
    explicit Value(Tuple tuple) noexcept;
    explicit Value(Map map) noexcept;

    Kind kind() const noexcept;
    // The name messages give the kind: "NoneType", "str", "bool", "int", "float", "date",
    // "datetime", "time", "list", "tuple", "dict".
    std::string_view kind_name() const noexcept;
    bool is(Kind wanted) const noexcept { return kind() == wanted; }
    bool is_null() const noexcept { return is(Kind::null); }
    bool is_text() const noexcept { return is(Kind::text); }

    // Each throws common::TypeError when the value is of another kind.
    const std::string& as_text() const;
    bool as_bool() const;
    std::int64_t as_integer() const;
    double as_real() const;
    const Date& as_date() const;
    const DateTime& as_date_time() const;
    const TimeOfDay& as_time_of_day() const;
    const List& as_list() const;
    List& as_list();
    const Tuple& as_tuple() const;
    Tuple& as_tuple();
    const Map& as_map() const;
    Map& as_map();

    // False for null, empty text, zero, false and empty containers; true otherwise.
    bool truth() const noexcept;
    // common::TypeError with unhashable_reason() for a value that has no hash.
    std::size_t hash() const;
    // Why this value has no hash ("unhashable type: 'list'"), or null when it has one: a list
    // or a map, or a tuple that holds one.
    const char* unhashable_reason() const noexcept;
    // The ordinary text form: a text unchanged, a number in its digits, True, None,
    // containers in their printable form.
    std::string str() const;
    // The printable form (%r): texts quoted and escaped, containers as [..], (..,), {k: v}.
    std::string repr() const;

    friend bool operator==(const Value& left, const Value& right) noexcept;

private:
    void set_integer(std::int64_t number) noexcept;
    template <class Held>
    const Held& held(std::string_view wanted) const;
    [[noreturn]] void throw_kind_error(std::string_view wanted) const;

    std::variant<std::monostate, std::string, bool, std::int64_t, double, Date, DateTime, TimeOfDay, List, Tuple, Map>
        data_;
};

struct MapEntry {
    Value key;
    Value value;
};

struct ValueHash {
    std::size_t operator()(const Value& value) const { return value.hash(); }
};

// Integers are 64-bit; a wider unsigned number does not fit.
[[noreturn]] void throw_integer_out_of_range();

template <std::integral Number>
    requires(!std::same_as<Number, bool> && !std::same_as<Number, char> && !std::same_as<Number, wchar_t> &&
             !std::same_as<Number, char8_t> && !std::same_as<Number, char16_t> && !std::same_as<Number, char32_t>)
Value::Value(Number number) {
    if constexpr (std::unsigned_integral<Number> && sizeof(Number) >= sizeof(std::int64_t)) {
        if (number > static_cast<std::uint64_t>(INT64_MAX)) {
            throw_integer_out_of_range();
        }
    }
    set_integer(static_cast<std::int64_t>(number));
}

}  // namespace settings_files
