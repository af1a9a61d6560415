/*
 * Turns a settings map into block-style YAML text. DocumentWriter walks the values by mutual
 * recursion: mapping and sequence write the keys and dashes, and value_after decides whether a
 * value stays on that line or opens a nested block. All output gathers in one string, so a
 * YamlError part way through leaves the caller with no partial document. Scalars are checked, then
 * written plain or double-quoted.
 */
#include "settings_files/yaml_writer.h"

#include <cstddef>
#include <string_view>

#include "common/format.h"
#include "common/utf8_decoder.h"
#include "settings_files/yaml_format.h"
#include "settings_files/yaml_scalars.h"

namespace settings_files {

namespace {

// YAML takes a key on one line for an implicit key only up to 1024 characters; longer keys
// are written with "? ".
constexpr std::size_t longest_implicit_key = 1024;

// The escapes YAML has by name, for the characters that cannot stand as they are in a
// double-quoted scalar (line ends included, which would fold) or that no reader takes back.
const char* short_escape(char32_t c) {
    struct ShortEscape {
        char32_t character;
        const char* escape;
    };
    // Zero is a real entry here, so a NUL character gets its escape; a null result means that no
    // short name exists.
    static constexpr ShortEscape escapes[] = {
        {'"', "\\\""}, {'\\', "\\\\"}, {0x00, "\\0"}, {0x07, "\\a"}, {0x08, "\\b"}, {0x09, "\\t"},   {0x0A, "\\n"},
        {0x0B, "\\v"}, {0x0C, "\\f"},  {0x0D, "\\r"}, {0x1B, "\\e"}, {0x85, "\\N"}, {0x2028, "\\L"}, {0x2029, "\\P"}};
    for (const ShortEscape& entry : escapes) {
        if (entry.character == c) {
            return entry.escape;
        }
    }
    return nullptr;
}

// One line of ASCII: every character that is not printable ASCII written as an escape, so the
// file holds nothing that the system's code page could lack or a reader could fold.
std::string double_quoted(std::string_view text) {
    std::string out = "\"";
    std::size_t position = 0;
    while (position < text.size()) {
        const common::DecodedCodePoint decoded = common::decode_utf8(text, position);
        const char32_t c = decoded.code_point;
        // Short names go first, since a quote or backslash is printable and would otherwise be
        // copied bare and end or corrupt the scalar.
        if (const char* escape = short_escape(c)) {
            out += escape;
        } else if (c < 0x20 || c >= 0x7F) {
            out += c <= 0xFF     ? common::format_printf("\\x%02X", static_cast<unsigned>(c))
                   : c <= 0xFFFF ? common::format_printf("\\u%04X", static_cast<unsigned>(c))
                                 : common::format_printf("\\U%08X", static_cast<unsigned>(c));
        } else {
            out += static_cast<char>(c);
        }
        position += decoded.length;
    }
    return out + "\"";
}

class DocumentWriter {
public:
    // Moves the buffer out, so call it once, after the writing is done.
    std::string take() { return std::move(out_); }

    // The indent is the column of the keys. With first_inline the output already stands at that
    // column, right after a dash, so the first key gets no padding.
    void mapping(const Map& map, std::size_t indent, bool first_inline, std::size_t depth) {
        check_depth(depth);
        bool first = true;
        for (const MapEntry& entry : map) {
            if (!first || !first_inline) {
                out_.append(indent, ' ');
            }
            first = false;
            const std::string key = key_text(entry.key);
            // The length is that of the written key, quotes and escapes included. Text keys are
            // ASCII by then, so bytes equal characters.
            if (key.size() > longest_implicit_key) {
                out_ += "? " + key + "\n";
                out_.append(indent, ' ');
                // The colon of a long key stands on its own line and must line up with the
                // question mark above it.
                out_ += ":";
            } else {
                out_ += key + ":";
            }
            value_after(entry.value, indent, depth, false);
        }
    }

private:
    static void check_depth(std::size_t depth) {
        // The top mapping counts as depth 1, and each nested block adds one. Checking on entry
        // also bounds the recursion.
        if (depth > yaml_max_depth) {
            throw YamlError(common::format_printf(
                "The value nests collections deeper than %zu levels, which a YAML settings file cannot hold.",
                yaml_max_depth));
        }
    }

    static const std::vector<Value>* sequence_items(const Value& value) {
        if (value.is(Kind::list)) {
            return &value.as_list().items;
        }
        if (value.is(Kind::tuple)) {
            return &value.as_tuple().items;
        }
        return nullptr;
    }

    // A value after "key:", whose collection starts on the lines below, or after "-", whose
    // collection starts on the dash's own line.
    void value_after(const Value& value, std::size_t indent, std::size_t depth, bool after_dash) {
        const std::vector<Value>* items = sequence_items(value);
        const bool is_mapping = value.is(Kind::map) && !value.as_map().empty();
        // Empty collections go on the same line as {} or [], because a block with no entries would
        // leave nothing after the colon and read back as null.
        if (!is_mapping && (items == nullptr || items->empty())) {
            out_ += " " + flat_text(value) + "\n";
            return;
        }
        out_ += after_dash ? " " : "\n";
        if (is_mapping) {
            // Two columns is also the width of "- ", so later keys line up with the first one
            // after a dash. For {a: [{b: 1, c: 2}]} the sequence is at indent 2 and the inner
            // mapping at 4: "a:", then "  - b: 1", then "    c: 2".
            mapping(value.as_map(), indent + 2, after_dash, depth + 1);
        } else {
            sequence(*items, indent + 2, after_dash, depth + 1);
        }
    }

    void sequence(const std::vector<Value>& items, std::size_t indent, bool first_inline, std::size_t depth) {
        check_depth(depth);
        bool first = true;
        for (const Value& item : items) {
            // A sequence directly inside another starts on the outer dash's line, as in "- - 1".
            if (!first || !first_inline) {
                out_.append(indent, ' ');
            }
            first = false;
            out_ += "-";
            value_after(item, indent, depth, true);
        }
    }

    // A scalar or an empty collection.
    static std::string flat_text(const Value& value) {
        if (value.is(Kind::map)) {
            return "{}";
        }
        if (sequence_items(value) != nullptr) {
            return "[]";
        }
        return scalar_text(value);
    }

    static std::string key_text(const Value& key) {
        if (key.is(Kind::list) || key.is(Kind::tuple) || key.is(Kind::map)) {
            // Collections are refused here because scalar_text handles scalars alone.
            throw YamlError(common::format_printf("A YAML settings file holds only scalars as keys, not the %s %s.",
                                                  std::string(key.kind_name()).c_str(), key.repr().c_str()));
        }
        return scalar_text(key);
    }

    static std::string scalar_text(const Value& scalar) {
        if (!scalar.is_text()) {
            return plain_scalar_text(scalar);
        }
        const std::string& text = scalar.as_text();
        // The whole text is validated before any of it is written, as double_quoted does not look
        // at the valid flag.
        for (std::size_t position = 0; position < text.size();) {
            const common::DecodedCodePoint decoded = common::decode_utf8(text, position);
            if (!decoded.valid) {
                throw YamlError(common::format_printf("The text %s is not valid UTF-8 and cannot be written.",
                                                      scalar.repr().c_str()));
            }
            position += decoded.length;
        }
        // Text that would read as another kind gets quotes: the text yes would come back as a
        // boolean, so it is written "yes".
        return can_write_text_plain(text) ? text : double_quoted(text);
    }

    std::string out_;
};

}  // namespace

std::string write_yaml_document(const Map& data) {
    // The mapping loop writes nothing for an empty map, so the top level needs its own case.
    if (data.empty()) {
        return "{}\n";
    }
    DocumentWriter writer;
    writer.mapping(data, 0, false, 1);
    return writer.take();
}

}  // namespace settings_files
