/*
 * Connects the settings store to the TOML format. Loading passes the store's own mapping type to
 * the reader along with the caller's options, while saving refuses options before the base class
 * does any work. The format is requested once during construction, so a build that lacks the
 * library fails there.
 */
#include "settings_files/toml_settings.h"

#include <any>

#include "common/error.h"
#include "settings_files/call_options.h"
#include "settings_files/toml_format.h"

namespace settings_files {

namespace {

// The library check comes before anything of the store is set.
Map after_library_check(Map iterable) {
    (void)toml_format();
    // Passing the Map through lets the check run while the base constructor's arguments are
    // evaluated, the earliest point a constructor can reach.
    return iterable;
}

}  // namespace

// The member _dict is set after the base constructor has finished. In its initializer the name
// inside the parentheses means the parameter, not the member.
TOMLSettings::TOMLSettings(Map iterable, FileChoice filename, MappingType _dict, FormatOptions load_kwargs,
                           Map named_values)
    : SettingsBase(after_library_check(std::move(iterable)), std::move(filename), std::move(load_kwargs),
                   std::move(named_values)),
      _dict(std::move(_dict)) {}

std::vector<std::string_view> TOMLSettings::declared_members() const {
    std::vector<std::string_view> names = SettingsBase::declared_members();
    names.push_back("_dict");
    return names;
}

std::unique_ptr<SettingsBase> TOMLSettings::new_from_file(const std::string& filename,
                                                          const FormatOptions& options) const {
    return std::make_unique<TOMLSettings>(from_file(filename, options));
}

void TOMLSettings::load(std::optional<std::string> filename, const FormatOptions& options) {
    if (options.contains("_dict")) {
        throw repeated_option("TOMLSettings.load", "_dict");
    }
    // The check above guarantees that the update adds to this entry and cannot replace the store's
    // mapping type.
    FormatOptions reader_options{{"_dict", _dict}};
    reader_options.update(options);
    SettingsBase::load(toml_format(), std::move(filename), reader_options);
}

void TOMLSettings::save(std::optional<std::string> filename, const FormatOptions& options) {
    refuse_options("TOMLSettings.save", options);
    SettingsBase::save(toml_format(), std::move(filename));
}

void TOMLSettings::setsave(const StoreKey& option, Value value, std::optional<std::string> filename,
                           const FormatOptions& options) {
    // Refusing comes first, so a call with options fails before the value is handed to the base
    // class.
    refuse_options("TOMLSettings.setsave", options);
    SettingsBase::setsave(option, std::move(value), std::move(filename));
}

// Options holding "_dict" and "x" come back as the mapping type and a set with just "x"; the
// argument itself stays unchanged.
std::pair<MappingType, FormatOptions> TOMLSettings::split_mapping_type(const FormatOptions& options) {
    std::pair<MappingType, FormatOptions> split;
    for (const auto& [name, value] : options) {
        if (name != "_dict") {
            split.second.set(name, value);
        } else if (const MappingType* dict = std::any_cast<MappingType>(&value)) {
            split.first = *dict;
        } else {
            throw common::TypeError("TOMLSettings' '_dict' is a mapping type");
        }
    }
    return split;
}

Value default_translate(std::string_view strtype, std::string_view strvalue, Value value) {
    (void)strtype;
    (void)strvalue;
    return value;
}

}  // namespace settings_files
