// The read-only questions a store answers: membership, truth readings, listings, its texts
// and its comparisons with other stores and mappings.
#include <algorithm>
#include <array>

#include "common/error.h"
#include "common/repr.h"
#include "settings_files/line_settings.h"
#include "settings_files/value_codec.h"

namespace settings_files {

namespace {

// Kept in lower case because get_bool() lower-cases the stored text before looking here.
constexpr std::array<std::string_view, 4> true_words = {"true", "yes", "on", "1"};
constexpr std::array<std::string_view, 4> false_words = {"false", "no", "off", "0"};

bool is_one_of(const std::array<std::string_view, 4>& words, std::string_view text) {
    return std::find(words.begin(), words.end(), text) != words.end();
}

// ASCII lower-casing is enough: no other character lower-cases to a letter of the words.
std::string lower_case(std::string text) {
    // Only A to Z change, whatever the locale; the bytes of multi-byte characters pass through
    // untouched.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// An empty part occurs in every text, which is what makes an empty query list everything.
bool occurs_in(std::string_view part, std::string_view text) {
    return text.find(part) != std::string_view::npos;
}

std::string options_repr(const OptionMap& options) {
    std::string text = "{";
    for (const auto& [name, value] : options) {
        // More than the opening brace means an entry has been written, so a separator is due.
        if (text.size() > 1) {
            text += ", ";
        }
        text += common::repr(name) + ": " + value.repr();
    }
    return text + "}";
}

// The ordering operators take a store or a mapping and nothing else, with a message each.
ComparedOptions ordered_operand(const Comparand& other, const char* refusal) {
    // An operand with no mapping ends in an lsCompareError, unlike _as_comparable(), which throws
    // a TypeError.
    if (std::optional<ComparedOptions> mapping = other.mapping()) {
        return *mapping;
    }
    throw lsCompareError(refusal);
}

// Shared by <, <= and >=; the > operator has its own text.
constexpr const char* lt_refusal = "__lt__ only compares settings_files instances or dicts.";
// The greater-than text names the class where the others name the package.
constexpr const char* gt_refusal = "__lt__ only compares LineSettings instances or dicts.";

}  // namespace

bool LineSettings::has_option(std::string_view option) const {
    return settings->contains(option);
}

// Looks through the values one by one, since the map is indexed by name alone.
bool LineSettings::has_value(const Value& value) const {
    return std::any_of(settings->begin(), settings->end(), [&](const OptionMap::Entry& entry) {
        return entry.second == value;
    });
}

// Wraps the default in a Value and reduces the answer to its truth, so both overloads follow the
// same rules.
bool LineSettings::get_bool(std::string_view option, bool default_value, bool strict) const {
    return get_bool(option, Value(default_value), strict).truth();
}

// A missing option gives the default untouched, a value that is no text gives its truth, and a
// text is matched against the word lists. With a stored "maybe", the lenient reading is true and
// the strict one is the default.
Value LineSettings::get_bool(std::string_view option, Value default_value, bool strict) const {
    const Value* stored = settings->find(option);
    if (stored == nullptr) {
        return default_value;
    }
    if (!stored->is_text()) {
        return Value(stored->truth());
    }
    // Blanks are kept: " off" is no false word.
    const std::string text = lower_case(stored->as_text());
    // Settled before strict is looked at: an empty text is false in both readings and does not
    // fall back to the default.
    if (text.empty()) {
        return Value(false);
    }
    // Leniently, a text that is not a false word is true: "Off" and "0" are false, "2" and " off"
    // are true.
    if (!strict) {
        return Value(!is_one_of(false_words, text));
    }
    if (is_one_of(true_words, text)) {
        return Value(true);
    }
    return is_one_of(false_words, text) ? Value(false) : default_value;
}

// The reference points into the map itself. Adding or removing options can move or destroy the
// value, so copy it before changing the store.
const Value& LineSettings::operator[](std::string_view option) const {
    if (const Value* stored = settings->find(option)) {
        return *stored;
    }
    throw common::KeyError("Option not found: " + common::repr(option));
}

// Finds the query anywhere in the name, case included: "port" lists both "port" and "report". Null
// is turned into the empty query and so lists all names.
std::vector<std::string> LineSettings::list_options(const Value& ssearch_query) const {
    std::vector<std::string> names;
    const std::string query = ssearch_query.is_null() ? std::string() : str_(ssearch_query);
    for (const auto& [name, value] : *settings) {
        if (occurs_in(query, name)) {
            names.push_back(name);
        }
    }
    return names;
}

std::vector<Value> LineSettings::list_values(const Value& ssearch_query) const {
    std::vector<Value> values;
    // With a null query no value needs turning into text; an empty text query gives the same list
    // by way of the search.
    const bool every = ssearch_query.is_null();
    const std::string query = every ? std::string() : str_(ssearch_query);
    for (const auto& [name, value] : *settings) {
        if (every || occurs_in(query, str_(value))) {
            values.push_back(value);
        }
    }
    return values;
}

// Searches the joined name, "=" and value, so a query may span the sign: "a=1" finds option a with
// value 1, but also option data with value 10.
std::vector<OptionMap::Entry> LineSettings::list_settings(const Value& ssearch_query) const {
    std::vector<OptionMap::Entry> entries;
    const bool every = ssearch_query.is_null();
    const std::string query = every ? std::string() : str_(ssearch_query);
    for (const auto& [name, value] : *settings) {
        // The equality tests find what the line does not show, such as true for a stored 1.
        if (every || occurs_in(query, name + "=" + str_(value)) ||
            (ssearch_query.is_text() && ssearch_query.as_text() == name) || ssearch_query == value) {
            entries.emplace_back(name, value);
        }
    }
    return entries;
}

LineSettings::operator bool() const noexcept {
    return !settings->empty();
}

std::string LineSettings::repr() const {
    // An unset and an empty configfile look the same here, and the placeholder is quoted by repr()
    // like a real path.
    const std::string file = configfile && !configfile->empty() ? *configfile : "<No File>";
    return "LineSettings(" + common::repr(file) + ", " + options_repr(*settings) + ")";
}

std::string LineSettings::str() const {
    return options_repr(*settings);
}

// Turns an operand into options: an argument not passed stands for this store's own, a store or
// mapping for its contents, and anything else throws.
ComparedOptions LineSettings::_as_comparable(const Comparand& other) const {
    if (other.is_no_value()) {
        return *settings;
    }
    if (std::optional<ComparedOptions> mapping = other.mapping()) {
        return *mapping;
    }
    throw common::TypeError("Expecting LineSettings or LineSettings.settings, got: " + std::string(other.kind_name()));
}

std::pair<ComparedOptions, ComparedOptions> LineSettings::_get_compare_args(const Comparand& other,
                                                                            const Comparand& other2) const {
    // With one operand the pair is this store's options, then the operand's. With two, both sides
    // come from the arguments and this store's options play no part.
    if (other2.is_no_value()) {
        return {_as_comparable(), _as_comparable(other)};
    }
    return {_as_comparable(other), _as_comparable(other2)};
}

// This and the two comparisons after it pick their operands in the same way and differ only in the
// test applied to the pair.
bool LineSettings::compare_opts(const Comparand& settings1, const Comparand& settings2) const {
    const auto [first, second] = _get_compare_args(settings1, settings2);
    return same_option_names(first, second);
}

bool LineSettings::compare_vals(const Comparand& settings1, const Comparand& settings2) const {
    const auto [first, second] = _get_compare_args(settings1, settings2);
    return same_values(first, second);
}

bool LineSettings::compare_settings(const Comparand& settings1, const Comparand& settings2) const {
    const auto [first, second] = _get_compare_args(settings1, settings2);
    return same_settings(first, second);
}

// Names its own map as the first side. An operand that is neither a store nor a mapping throws a
// TypeError instead of comparing unequal.
bool LineSettings::operator==(const Comparand& other) const {
    return compare_settings(*settings, other);
}

// Compares the number of options alone: two options are less than three, whatever their names and
// values.
bool LineSettings::operator<(const Comparand& other) const {
    return settings->size() < ordered_operand(other, lt_refusal).size();
}

bool LineSettings::operator>(const Comparand& other) const {
    return settings->size() > ordered_operand(other, gt_refusal).size();
}

// Fewer options, or the same settings. Two stores of equal size that same_settings() tells apart
// are therefore neither <= nor >= each other, so these operators give no total order to sort by.
bool LineSettings::operator<=(const Comparand& other) const {
    const ComparedOptions operand = ordered_operand(other, lt_refusal);
    return settings->size() < operand.size() || same_settings(*settings, operand);
}

bool LineSettings::operator>=(const Comparand& other) const {
    // Resolved once and used for both tests, so a refused operand throws before either is made.
    const ComparedOptions operand = ordered_operand(other, lt_refusal);
    return settings->size() > operand.size() || same_settings(*settings, operand);
}

}  // namespace settings_files
