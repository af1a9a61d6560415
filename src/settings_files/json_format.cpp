#include "settings_files/json_format.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "settings_files/float_text.h"

namespace settings_files {

namespace {

// nlohmann's messages start "[json.exception.parse_error.101] parse error at line 1,
// column 2: "; JSONDecodeError gives the place again, so only the reason is kept.
std::string library_reason(std::string message) {
    const auto drop_through = [&](std::string_view start, std::string_view separator) {
        const std::size_t end = message.find(separator);
        if (message.starts_with(start) && end != std::string::npos) {
            message.erase(0, end + separator.size());
        }
    };
    drop_through("[json.exception.", "] ");
    drop_through("parse error", ": ");
    return message;
}

// nlohmann's failure for a float beyond the range of a double.
constexpr int number_overflow_id = 406;

std::string number_refusal(const std::string& number_text) {
    return number_text.find_first_of(".eE") == std::string::npos
               ? "integer " + number_text + " does not fit in 64 bits"
               : "number " + number_text + " is out of the range of a float";
}

bool is_utf8_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

[[noreturn]] void throw_decode_error(std::string_view text, std::size_t byte_offset, const std::string& reason) {
    byte_offset = std::min(byte_offset, text.size());
    std::size_t line = 1;
    std::size_t column = 1;
    std::size_t position = 0;
    for (std::size_t i = 0; i < byte_offset; ++i) {
        if (is_utf8_continuation(text[i])) {
            continue;
        }
        ++position;
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    throw JSONDecodeError(reason, line, column, position);
}

[[noreturn]] void throw_unexpected_option(std::string_view side, const std::string& name) {
    throw common::TypeError("The JSON " + std::string(side) + " got an unexpected option " + Value(name).repr());
}

// A null coder option stands for the standard coder.
template <class Coder>
std::shared_ptr<const Coder> coder_option(const std::any& option, std::string_view coder_name) {
    if (const auto* coder = std::any_cast<std::shared_ptr<const Coder>>(&option)) {
        return *coder;
    }
    if (const auto* value = std::any_cast<Value>(&option); value != nullptr && value->is_null()) {
        return nullptr;
    }
    throw common::TypeError("The JSON option 'cls' takes a " + std::string(coder_name) + " or null");
}

// The document's characters as the parser reads them, one at a time, noting how far it got:
// the parser reports no place for a value the builder refuses.
class TrackedReader {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackedReader(const char* at, const char** reached) : at_(at), reached_(reached) {}

    reference operator*() const { return *at_; }
    TrackedReader& operator++() {
        ++at_;
        *reached_ = at_;
        return *this;
    }
    TrackedReader operator++(int) {
        TrackedReader before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const TrackedReader& left, const TrackedReader& right) { return left.at_ == right.at_; }

private:
    const char* at_;
    const char** reached_;
};

// Builds the Value of a document from the parser's events, without recursion.
class ValueBuilder final : public nlohmann::json_sax<nlohmann::json> {
public:
    ValueBuilder(std::string_view text, const JSONDecoder& decoder)
        : text_(text), reached_(text.data()), decoder_(decoder) {}

    Value read() {
        // The parser takes a NUL byte for the end of the input, so a document cut short by one
        // would read as whole. It is given the text up to the first NUL; a parse that gets to
        // that end, whole or failing there, fails at the NUL.
        const std::size_t nul_offset = std::min(text_.find('\0'), text_.size());
        const char* first = text_.data();
        const char* last = first + nul_offset;
        const bool parsed =
            nlohmann::json::sax_parse(TrackedReader(first, &reached_), TrackedReader(last, &reached_), this);
        if (nul_offset < text_.size() && (parsed || failure_offset_ >= nul_offset)) {
            throw_decode_error(text_, nul_offset, "syntax error while parsing value - invalid character U+0000 (NUL)");
        }
        if (!parsed) {
            throw_decode_error(text_, failure_offset_, failure_reason_);
        }
        return std::move(result_);
    }

    bool null() override { return add(Value()); }
    bool boolean(bool flag) override { return add(Value(flag)); }
    bool number_integer(number_integer_t number) override { return add(Value(static_cast<std::int64_t>(number))); }
    bool number_unsigned(number_unsigned_t number) override {
        if (number > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
            return refuse_number(std::to_string(number));
        }
        return add(Value(static_cast<std::int64_t>(number)));
    }
    // The parser turns an integer too wide for 64 bits into a float; its text tells. A float
    // beyond the range of a double the parser refuses itself (see parse_error).
    bool number_float(number_float_t number, const string_t& number_text) override {
        if (number_text.find_first_of(".eE") == std::string::npos) {
            return refuse_number(number_text);
        }
        return add(Value(static_cast<double>(number)));
    }
    bool string(string_t& text) override { return add(Value(std::move(text))); }
    bool binary(binary_t&) override { return fail("binary values are not JSON", reached_offset()); }

    bool start_object(std::size_t) override { return open(Value(Map())); }
    bool key(string_t& name) override {
        open_.back().key = std::move(name);
        return true;
    }
    bool end_object() override {
        Value object = decoder_.object_value(std::move(open_.back().container.as_map()));
        open_.pop_back();
        return add(std::move(object));
    }
    bool start_array(std::size_t) override { return open(Value(List())); }
    bool end_array() override {
        Value array = std::move(open_.back().container);
        open_.pop_back();
        return add(std::move(array));
    }

    // position: the characters the parser read, the one it stopped at included, or the last
    // character of a number too large for a double.
    bool parse_error(std::size_t position, const std::string& last_token,
                     const nlohmann::detail::exception& failure) override {
        if (failure.id == number_overflow_id) {
            return fail(number_refusal(last_token), position - std::min(position, last_token.size()));
        }
        return fail(library_reason(failure.what()), position == 0 ? 0 : position - 1);
    }

private:
    struct OpenContainer {
        Value container;  // a List or a Map
        std::string key;  // of the Map's next value
    };

    bool add(Value value) {
        if (open_.empty()) {
            result_ = std::move(value);
        } else if (OpenContainer& top = open_.back(); top.container.is(Kind::list)) {
            top.container.as_list().items.push_back(std::move(value));
        } else {
            top.container.as_map().set(Value(std::move(top.key)), std::move(value));
        }
        return true;
    }

    bool open(Value container) {
        if (open_.size() >= static_cast<std::size_t>(max_json_depth)) {
            // The parser has just read the opening bracket.
            return fail("containers nest deeper than " + std::to_string(max_json_depth) + " levels",
                        reached_offset() - 1);
        }
        open_.push_back({std::move(container), {}});
        return true;
    }

    bool refuse_number(const std::string& number_text) {
        // The parser has read the number and, unless the text ended, the character after it.
        const std::size_t reached = reached_offset();
        const std::size_t start =
            text_.rfind(number_text, reached >= number_text.size() ? reached - number_text.size() : 0);
        return fail(number_refusal(number_text), start == std::string_view::npos ? reached : start);
    }

    bool fail(std::string reason, std::size_t byte_offset) {
        failure_reason_ = std::move(reason);
        failure_offset_ = byte_offset;
        return false;
    }

    std::size_t reached_offset() const { return static_cast<std::size_t>(reached_ - text_.data()); }

    std::string_view text_;
    const char* reached_;
    const JSONDecoder& decoder_;
    std::vector<OpenContainer> open_;
    Value result_;
    std::string failure_reason_;
    std::size_t failure_offset_ = 0;
};

using Json = nlohmann::ordered_json;

[[noreturn]] void throw_out_of_range_float(double number) {
    throw common::ValueError("Out of range float values are not JSON compliant: " + float_text(number));
}

// Keys other than texts are written as JSON writes them as values.
std::string key_text(const Value& key) {
    switch (key.kind()) {
        case Kind::text:
            return key.as_text();
        case Kind::integer:
            return std::to_string(key.as_integer());
        case Kind::real:
            if (!std::isfinite(key.as_real())) {
                throw_out_of_range_float(key.as_real());
            }
            return float_text(key.as_real());
        case Kind::boolean:
            return key.as_bool() ? "true" : "false";
        case Kind::null:
            return "null";
        default:
            throw common::TypeError("keys must be str, int, float, bool or None, not " + std::string(key.kind_name()));
    }
}

class JsonBuilder {
public:
    JsonBuilder(const JSONEncoder& encoder, bool sort_keys) : encoder_(encoder), sort_keys_(sort_keys) {}

    Json build_document(const Map& data) const { return build_object(data, 0); }

private:
    // depth: the containers around the value.
    Json build(const Value& value, int depth) const {
        switch (value.kind()) {
            case Kind::null:
                return Json(nullptr);
            case Kind::text:
                return Json(value.as_text());
            case Kind::boolean:
                return Json(value.as_bool());
            case Kind::integer:
                return Json(value.as_integer());
            case Kind::real:
                if (!std::isfinite(value.as_real())) {
                    throw_out_of_range_float(value.as_real());
                }
                return Json(value.as_real());
            case Kind::list:
                return build_array(value.as_list().items, depth);
            case Kind::tuple:
                return build_array(value.as_tuple().items, depth);
            case Kind::map:
                return build_object(value.as_map(), depth);
            case Kind::date:
            case Kind::date_time:
            case Kind::time_of_day:
                break;
        }
        check_depth(depth);
        return build(encoder_.default_value(value), depth + 1);
    }

    static void check_depth(int depth) {
        if (depth >= max_json_depth) {
            throw common::ValueError("Values nest deeper than the " + std::to_string(max_json_depth) +
                                     " levels a JSON file may hold");
        }
    }

    Json build_array(const std::vector<Value>& items, int depth) const {
        check_depth(depth);
        Json array = Json::array();
        for (const Value& item : items) {
            array.push_back(build(item, depth + 1));
        }
        return array;
    }

    Json build_object(const Map& map, int depth) const {
        check_depth(depth);
        std::vector<std::pair<std::string, const Value*>> entries;
        entries.reserve(map.size());
        for (const MapEntry& entry : map) {
            entries.emplace_back(key_text(entry.key), &entry.value);
        }
        if (sort_keys_) {
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto& left, const auto& right) { return left.first < right.first; });
        }
        // The library's ordered object finds a key by going through all the keys before it;
        // its members are a vector, filled here with one look-up in a hash table per key.
        // Two keys of one text (1 and "1"): the later value in the place of the first, as
        // reading the file back would give.
        Json::object_t members;
        members.reserve(entries.size());
        // Keys and values of the members, which stay put: the vector never grows past the
        // size reserved.
        std::unordered_map<std::string_view, Json*> member_values;
        member_values.reserve(entries.size());
        for (auto& [key, value] : entries) {
            Json member = build(*value, depth + 1);
            if (const auto known = member_values.find(key); known != member_values.end()) {
                *known->second = std::move(member);
            } else {
                members.Container::emplace_back(std::move(key), std::move(member));
                member_values.emplace(members.back().first, &members.back().second);
            }
        }
        return Json(std::move(members));
    }

    const JSONEncoder& encoder_;
    bool sort_keys_;
};

int indent_option(const std::any& option) {
    const auto* value = std::any_cast<Value>(&option);
    if (value != nullptr && value->is_null()) {
        return -1;
    }
    if (value == nullptr || !value->is(Kind::integer) || value->as_integer() < 0 ||
        value->as_integer() > std::numeric_limits<int>::max()) {
        throw common::TypeError("The JSON option 'indent' takes a number of spaces or null");
    }
    return static_cast<int>(value->as_integer());
}

bool sort_keys_option(const std::any& option) {
    const auto* value = std::any_cast<Value>(&option);
    if (value == nullptr) {
        throw common::TypeError("The JSON option 'sort_keys' takes a Value");
    }
    return value->truth();
}

class JSONFormat final : public SettingsFormat {
public:
    Value load(std::string_view text, const FormatOptions& options) const override {
        JSONDecoderPtr decoder;
        for (const auto& [name, option] : options) {
            if (name != "cls") {
                throw_unexpected_option("reader", name);
            }
            decoder = coder_option<JSONDecoder>(option, "JSONDecoder");
        }
        static const JSONDecoder standard_decoder;
        return ValueBuilder(text, decoder ? *decoder : standard_decoder).read();
    }

    std::string dump(const Map& data, const FormatOptions& options) const override {
        int indent = -1;
        bool sort_keys = false;
        JSONEncoderPtr encoder;
        for (const auto& [name, option] : options) {
            if (name == "indent") {
                indent = indent_option(option);
            } else if (name == "sort_keys") {
                sort_keys = sort_keys_option(option);
            } else if (name == "cls") {
                encoder = coder_option<JSONEncoder>(option, "JSONEncoder");
            } else {
                throw_unexpected_option("writer", name);
            }
        }
        static const JSONEncoder standard_encoder;
        const Json document = JsonBuilder(encoder ? *encoder : standard_encoder, sort_keys).build_document(data);
        try {
            return document.dump(indent, ' ', true, Json::error_handler_t::strict);
        } catch (const nlohmann::json::type_error& failure) {
            throw common::ValueError("A text is not valid UTF-8: " + library_reason(failure.what()));
        }
    }
};

}  // namespace

JSONDecodeError::JSONDecodeError(const std::string& reason, std::size_t line, std::size_t column, std::size_t position)
    : common::ValueError(reason + ": line " + std::to_string(line) + " column " + std::to_string(column) + " (char " +
                         std::to_string(position) + ")"),
      reason_(reason),
      line_(line),
      column_(column),
      position_(position) {}

Value JSONEncoder::default_value(const Value& value) const {
    throw common::TypeError("Object of type " + std::string(value.kind_name()) + " is not JSON serializable");
}

Value JSONDecoder::object_value(Map object) const {
    return Value(std::move(object));
}

const SettingsFormat& json_format() {
    static const JSONFormat format;
    return format;
}

}  // namespace settings_files
