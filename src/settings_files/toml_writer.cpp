/*
 * Turns a Map into TOML text in one recursive walk that appends to a single string. Each table is
 * written in two passes, first the values that fit on a key line, then the sub-tables and arrays
 * of tables under headers of their own. Below a key line everything is written inline, nested
 * arrays and maps included. Three things travel down with the recursion: the header name, a
 * readable path for failure messages, and the depth, which is checked against the limit the reader
 * uses. A failure leaves as an exception, so no partial text is returned.
 */
#include "settings_files/toml_writer.h"

#include <cstdlib>
#include <vector>

#include "common/error.h"
#include "common/format.h"
#include "common/utf8_decoder.h"
#include "settings_files/date_time.h"
#include "settings_files/float_text.h"
#include "settings_files/toml_format.h"

namespace settings_files {

namespace {

// An empty key cannot stand bare in TOML, so it is reported as not bare and ends up as a pair of
// quotes.
bool is_bare_key(const std::string& key) {
    if (key.empty()) {
        return false;
    }
    for (char c : key) {
        const bool bare =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!bare) {
            return false;
        }
    }
    return true;
}

// The items of a List or a Tuple (both are TOML arrays), else null.
const std::vector<Value>* array_items(const Value& value) {
    if (value.is(Kind::list)) {
        return &value.as_list().items;
    }
    if (value.is(Kind::tuple)) {
        return &value.as_tuple().items;
    }
    return nullptr;
}

// A non-empty array of tables only: written as [[sections]] where a section may stand.
bool is_table_array(const Value& value) {
    const std::vector<Value>* items = array_items(value);
    // An empty array has no element to put a header on, so it counts as a plain value and is
    // written as [].
    if (items == nullptr || items->empty()) {
        return false;
    }
    // One item of another kind is enough to send the whole array inline, where its maps become
    // inline tables.
    for (const Value& item : *items) {
        if (!item.is(Kind::map)) {
            return false;
        }
    }
    return true;
}

// Both passes of write_table, and needs_header, divide entries by this one test. They must keep
// sharing it, or an entry could be written twice or left out.
bool is_section(const Value& value) {
    return value.is(Kind::map) || is_table_array(value);
}

// RFC 3339 with a "T": "2024-01-05T10:00:00.250000+01:00", UTC itself as "Z"; a naive value
// has no offset.
std::string rfc3339_text(const DateTime& moment) {
    // An empty optional never equals 0, so a naive value skips this branch and gets no "Z".
    if (moment.utc_offset_minutes == 0) {
        // The offset is dropped from a copy so that date_time_text writes none of its own before
        // the "Z" is added.
        DateTime naive = moment;
        naive.utc_offset_minutes.reset();
        return date_time_text(naive, 'T') + "Z";
    }
    return date_time_text(moment, 'T');
}

class TomlWriter {
public:
    std::string document(const Map& root) {
        write_table(root, "", "", 0);
        // Moving the text out leaves the writer spent, so one writer serves one document.
        return std::move(out_);
    }

private:
    // `header` is the table's name as a section header spells it; `where` names it in
    // failure messages ("servers[1].alpha"); `depth` counts the tables and arrays it stands
    // in, itself included (the document is 0).
    void write_table(const Map& table, const std::string& header, const std::string& where, int depth) {
        // Plain values go first because a key line belongs to the latest header above it: written
        // after [a.b], a key of a would be read as a key of a.b.
        for (const MapEntry& entry : table) {
            if (!is_section(entry.value)) {
                const std::string key = key_text(entry.key, where);
                out_ += key + " = " + inline_value(entry.value, joined(where, key), depth) + "\n";
            }
        }
        for (const MapEntry& entry : table) {
            if (!is_section(entry.value)) {
                continue;
            }
            const std::string key = key_text(entry.key, where);
            // The key is already quoted where needed, so joining with dots is unambiguous: "x.y"
            // inside a gives a."x.y", two parts and not three.
            const std::string name = header.empty() ? key : header + "." + key;
            if (entry.value.is(Kind::map)) {
                const Map& sub_table = entry.value.as_map();
                check_depth(depth + 1, joined(where, key));
                // For a map a that holds only a map b with x = 1, [a] is left out and just [a.b]
                // is written.
                if (needs_header(sub_table)) {
                    start_section("[" + name + "]");
                }
                write_table(sub_table, name, joined(where, key), depth + 1);
                continue;
            }
            const std::vector<Value>& items = *array_items(entry.value);
            // An array of tables adds two levels, the array and the table in it, so [[a]] at the
            // top stands at depth 2. The items share that depth, and one check before the loop
            // covers them.
            check_depth(depth + 2, joined(where, key));
            for (std::size_t i = 0; i < items.size(); ++i) {
                // Every item gets its header, even an empty one, since the header is what creates
                // the element. Sub-tables written after it, such as [servers.alpha] below
                // [[servers]], belong to that latest element.
                start_section("[[" + name + "]]");
                write_table(items[i].as_map(), name, joined(where, key) + "[" + std::to_string(i) + "]", depth + 2);
            }
        }
    }

    // Deeper files would not read back (see max_toml_depth).
    static void check_depth(int depth, const std::string& where) {
        if (depth > max_toml_depth) {
            throw common::ValueError("TOML nests at most " + std::to_string(max_toml_depth) + " levels: " + where +
                                     " stands deeper");
        }
    }

    // A table made only of sub-tables comes into being through their headers.
    static bool needs_header(const Map& table) {
        for (const MapEntry& entry : table) {
            if (!is_section(entry.value)) {
                return true;
            }
        }
        // An empty table has no sub-table whose header could imply it, so without its own header
        // it would be missing when the file is read back.
        return table.empty();
    }

    void start_section(const std::string& header_line) {
        // A blank line separates sections, but a document that begins with a section does not
        // start with one.
        if (!out_.empty()) {
            out_ += "\n";
        }
        out_ += header_line + "\n";
    }

    // `depth` counts the tables and arrays around the value.
    std::string inline_value(const Value& value, const std::string& where, int depth) {
        switch (value.kind()) {
            case Kind::null:
                throw common::TypeError("TOML has no null value: " + where + " cannot be written");
            case Kind::text:
                return basic_string(value.as_text(), where);
            case Kind::boolean:
                return value.as_bool() ? "true" : "false";
            case Kind::integer:
                return std::to_string(value.as_integer());
            case Kind::real:
                return float_text(value.as_real());
            case Kind::date:
                return date_text(value.as_date());
            case Kind::date_time:
                return rfc3339_text(value.as_date_time());
            case Kind::time_of_day:
                return time_of_day_text(value.as_time_of_day());
            case Kind::list:
            case Kind::tuple: {
                // The container counts itself before its items are written. For a = [[1]] the
                // value starts at depth 0, the outer array is level 1 and the inner one level 2.
                // The check also stops the recursion at the limit.
                check_depth(depth + 1, where);
                const std::vector<Value>& items = *array_items(value);
                std::string text = "[";
                for (std::size_t i = 0; i < items.size(); ++i) {
                    text +=
                        (i == 0 ? "" : ", ") + inline_value(items[i], where + "[" + std::to_string(i) + "]", depth + 1);
                }
                return text + "]";
            }
            // Inside an inline value no section header can stand, so a map takes the brace form on
            // a single line, whatever it contains.
            case Kind::map: {
                check_depth(depth + 1, where);
                const Map& table = value.as_map();
                if (table.empty()) {
                    return "{}";
                }
                std::string text = "{ ";
                bool first = true;
                for (const MapEntry& entry : table) {
                    const std::string key = key_text(entry.key, where);
                    text += (first ? "" : ", ") + key + " = " + inline_value(entry.value, where + "." + key, depth + 1);
                    first = false;
                }
                return text + " }";
            }
        }
        // Kinds without a case above fall through to here and fail by name.
        throw common::TypeError("TOML cannot hold " + std::string(value.kind_name()) + ": " + where);
    }

    std::string key_text(const Value& key, const std::string& where) {
        if (!key.is_text()) {
            throw common::TypeError("TOML keys are texts, got the " + std::string(key.kind_name()) + " key " +
                                    key.repr() + (where.empty() ? "" : " in " + where));
        }
        const std::string& text = key.as_text();
        // A key such as a.b has to be quoted, as the bare form would be read as key b inside table
        // a. The path in the message is left out at the top level, where it is empty.
        return is_bare_key(text) ? text : basic_string(text, where.empty() ? "a key" : "a key of " + where);
    }

    static std::string joined(const std::string& where, const std::string& key) {
        return where.empty() ? key : where + "." + key;
    }

    // A TOML basic string of ASCII: quotes, backslashes and control characters escaped, and
    // every character beyond ASCII as \uXXXX or \UXXXXXXXX, so that a save never fails for a
    // character the system's code page lacks. `what` names the text in a failure message.
    static std::string basic_string(const std::string& text, const std::string& what) {
        std::string quoted = "\"";
        std::size_t position = 0;
        while (position < text.size()) {
            // Plain char may be signed, which would make bytes from 0x80 up negative and defeat
            // the comparisons below.
            const unsigned char c = static_cast<unsigned char>(text[position]);
            if (c >= 0x80) {
                const common::DecodedCodePoint decoded = common::decode_utf8(text, position);
                if (!decoded.valid) {
                    throw common::ValueError("TOML texts are UTF-8: " + what +
                                             " holds a byte sequence that is not valid UTF-8");
                }
                const auto code_point = static_cast<unsigned>(decoded.code_point);
                quoted += code_point <= 0xFFFF ? common::format_printf("\\u%04X", code_point)
                                               : common::format_printf("\\U%08X", code_point);
                // The step covers the whole sequence, and the continue skips the single-byte step
                // at the end of the loop.
                position += decoded.length;
                continue;
            }
            switch (c) {
                case '"':
                    quoted += "\\\"";
                    break;
                case '\\':
                    quoted += "\\\\";
                    break;
                case '\b':
                    quoted += "\\b";
                    break;
                case '\t':
                    quoted += "\\t";
                    break;
                case '\n':
                    quoted += "\\n";
                    break;
                case '\f':
                    quoted += "\\f";
                    break;
                case '\r':
                    quoted += "\\r";
                    break;
                default:
                    if (c < 0x20 || c == 0x7F) {
                        quoted += common::format_printf("\\u%04X", c);
                    } else {
                        quoted += static_cast<char>(c);
                    }
            }
            ++position;
        }
        return quoted + "\"";
    }

    std::string out_;
};

}  // namespace

std::string toml_document(const Map& document) {
    // A fresh writer for each call means no text is left over from an earlier document, even one
    // that failed halfway.
    return TomlWriter().document(document);
}

}  // namespace settings_files
