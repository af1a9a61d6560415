#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "common/error.h"
#include "settings_files/settings_format.h"
#include "settings_files/value.h"

namespace settings_files {

// A JSON document that does not parse, or that holds a number no Value takes (an integer
// beyond 64 bits, a number beyond the range of a double), or containers nested deeper than
// max_json_depth. The message is the reason followed by its place:
// "<reason>: line 2 column 5 (char 13)".
class JSONDecodeError : public common::ValueError {
public:
    JSONDecodeError(const std::string& reason, std::size_t line, std::size_t column, std::size_t position);

    const std::string& reason() const noexcept { return reason_; }
    // Both from 1, the column in characters.
    std::size_t line() const noexcept { return line_; }
    std::size_t column() const noexcept { return column_; }
    // The characters before the fault.
    std::size_t position() const noexcept { return position_; }

private:
    std::string reason_;
    std::size_t line_;
    std::size_t column_;
    std::size_t position_;
};

// Turns a value JSON cannot hold (a date, a date-time, a time of day) into one it can.
class JSONEncoder {
public:
    virtual ~JSONEncoder() = default;

    // Called for each value JSON cannot hold; the result is written in its place, and goes
    // through here again when JSON cannot hold it either. The standard encoder refuses with
    // common::TypeError "Object of type date is not JSON serializable".
    virtual Value default_value(const Value& value) const;
};

// Builds values from the objects read.
class JSONDecoder {
public:
    virtual ~JSONDecoder() = default;

    // Called for each object read, inner objects first, with its entries in document order;
    // the result stands in the object's place. The standard decoder keeps the object.
    virtual Value object_value(Map object) const;
};

using JSONEncoderPtr = std::shared_ptr<const JSONEncoder>;
using JSONDecoderPtr = std::shared_ptr<const JSONDecoder>;

// Containers nest at most this deep, on reading and on writing (each value an encoder
// gives counts one level more), so a saved file always loads and deep input cannot exhaust
// the stack.
inline constexpr int max_json_depth = 1000;

// The JSON reader and writer of the JSON store.
//
// Reading takes one whole document; objects keep their key order, and a repeated key takes
// the later value in the place of the first. A NUL byte is refused wherever it stands (a
// string holds the character only as the escape \u0000). Failures: JSONDecodeError. Option:
//   "cls": JSONDecoderPtr, null (or a null Value) for the standard one.
// Writing turns tuples into arrays and writes every character beyond ASCII as a \u escape.
// Map keys are texts; integer, float, bool and null keys are written as their JSON text
// ("1", "2.5", "true", "null"); other keys fail with common::TypeError. NaN and infinity
// fail with common::ValueError, as does a text that is not valid UTF-8. Options:
//   "indent": Value, a number of spaces per nesting level, or null (the default) for one line;
//   "sort_keys": Value, by its truth: keys in the order of their written text instead of
//   the map's order;
//   "cls": JSONEncoderPtr, null (or a null Value) for the standard one.
// An option of another name, or of another type, fails with common::TypeError.
const SettingsFormat& json_format();

}  // namespace settings_files
