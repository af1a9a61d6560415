// The text form and the printable form of option values.
#include <string>

#include "common/repr.h"
#include "settings_files/float_text.h"
#include "settings_files/value.h"

namespace settings_files {

namespace {

// Goes through repr() rather than str(), so a text inside a container keeps its quotes and differs
// from a number: the items 1 and the text 1 give "1, '1'".
std::string joined_reprs(const std::vector<Value>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += items[i].repr();
    }
    return text;
}

}  // namespace

// Texts, dates and times get their bare text here. The other kinds have one form for both uses and
// fall through to repr().
std::string Value::str() const {
    switch (kind()) {
        case Kind::text:
            return as_text();
        case Kind::date:
            return date_text(as_date());
        case Kind::date_time:
            return date_time_text(as_date_time());
        case Kind::time_of_day:
            return time_of_day_text(as_time_of_day());
        default:
            return repr();
    }
}

// Containers call repr() on their items and so recurse down to the scalars; an empty list, tuple
// or map gives just its brackets.
std::string Value::repr() const {
    switch (kind()) {
        case Kind::null:
            return "None";
        case Kind::text:
            return common::repr(as_text());
        case Kind::boolean:
            return as_bool() ? "True" : "False";
        case Kind::integer:
            return std::to_string(as_integer());
        case Kind::real:
            return float_text(as_real());
        case Kind::date:
            return date_repr(as_date());
        case Kind::date_time:
            return date_time_repr(as_date_time());
        case Kind::time_of_day:
            return time_of_day_repr(as_time_of_day());
        case Kind::list:
            return "[" + joined_reprs(as_list().items) + "]";
        case Kind::tuple: {
            const std::vector<Value>& items = as_tuple().items;
            // A tuple of one item takes a trailing comma, "(1,)", which sets it apart from a value
            // in parentheses.
            return "(" + joined_reprs(items) + (items.size() == 1 ? ",)" : ")");
        }
        case Kind::map: {
            std::string text = "{";
            for (const MapEntry& entry : as_map()) {
                // The text is still the lone "{" before the first entry, so a longer one means a
                // separator is due.
                if (text.size() > 1) {
                    text += ", ";
                }
                text += entry.key.repr() + ": " + entry.value.repr();
            }
            return text + "}";
        }
    }
    // Reached only if kind() gives a value outside the cases above.
    return {};
}

}  // namespace settings_files
