#include "settings_files/value_codec.h"

#include <cstdint>

#include "common/utf8_decoder.h"
#include "settings_files/ascii_run.h"
#include "settings_files/date_time.h"
#include "settings_files/tagged_form.h"
#include "settings_files/text_whitespace.h"

namespace settings_files {

namespace {

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    for (;;) {
        const std::size_t found = text.find(from, position);
        result += text.substr(position, found - position);
        if (found == std::string_view::npos) {
            return result;
        }
        result += to;
        position = found + from.size();
    }
}

// The bytes a text of one character per byte stands for; its UTF-8 bytes when some
// character is past U+00FF or the text is not valid UTF-8. An ASCII text is its own bytes
// and is not copied.
std::string_view tagged_bytes_of(std::string_view text, std::string& storage) {
    std::size_t position = ascii_run_end(text);
    if (position == text.size()) {
        return text;
    }
    storage.assign(text.substr(0, position));
    while (position < text.size()) {
        const common::DecodedCodePoint decoded = common::decode_utf8(text, position);
        if (!decoded.valid || decoded.code_point > 0xFF) {
            return text;
        }
        storage += static_cast<char>(decoded.code_point);
        position += decoded.length;
    }
    return storage;
}

bool reads_back_as_itself(const std::string& text, const std::string& line_text) {
    if (text.find('\r') != std::string::npos) {
        return false;  // the reader would end the line there
    }
    const Value read_back = decode_value_part(line_text + "\n");
    return read_back.is_text() && read_back.as_text() == text;
}

}  // namespace

std::string value_line_text(const Value& value) {
    switch (value.kind()) {
        case Kind::text: {
            const std::string& text = value.as_text();
            std::string line_text = replace_all(text, "\n", line_end_marker);
            if (reads_back_as_itself(text, line_text)) {
                return line_text;
            }
            break;
        }
        case Kind::date:
            return format_iso8601(value.as_date());
        case Kind::date_time:
            return format_iso8601(value.as_date_time());
        default:
            break;
    }
    return replace_all(safe_pickle_str(value), "\n", line_end_marker);
}

Value decode_value_part(std::string_view value_part) {
    // Most values hold no marker and are plain ASCII: they are read where they stand.
    std::string with_line_ends;
    std::string_view text = value_part;
    if (value_part.find(line_end_marker) != std::string_view::npos) {
        with_line_ends = replace_all(value_part, line_end_marker, "\n");
        text = with_line_ends;
    }
    // A tagged form ends at its stop code, ".", and no character but "." gives that byte:
    // a text without one is plain, and is not scanned or handed to the tagged reader at all.
    std::string bytes;
    if (text.find('.') != std::string_view::npos) {
        if (std::optional<Value> decoded = try_decode_tagged_bytes(tagged_bytes_of(text, bytes))) {
            return std::move(*decoded);
        }
    }
    const std::string_view trimmed = strip_trailing_white_space(text);
    if (const std::optional<DateTime> date_time = parse_iso8601(trimmed)) {
        return Value(*date_time);
    }
    return Value(trimmed);
}

std::string safe_pickle_str(const Value& value) {
    return pickled_str(tagged_bytes(value));
}

std::string pickled_str(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (char byte : bytes) {
        common::append_utf8(text, static_cast<std::uint8_t>(byte));
    }
    return text;
}

Value safe_pickle_obj(std::string_view text) {
    std::string bytes;
    return decode_tagged_bytes(tagged_bytes_of(text, bytes));
}

std::string str_(const Value& data) {
    return data.str();
}

}  // namespace settings_files
