/*
 * Ties the general settings store to the YAML format. Loading first settles which Loader option
 * the reader gets, and the saving calls first refuse writer options; SettingsBase then does the
 * work. A constructor helper makes construction fail early when the format is unavailable.
 */
#include "settings_files/yaml_settings.h"

#include <any>
#include <utility>

#include "settings_files/call_options.h"
#include "settings_files/yaml_format.h"

namespace settings_files {

namespace {

// The library check comes before anything of the store is set.
Map after_library_check(Map iterable) {
    (void)yaml_format();
    return iterable;
}

// A null pointer, an empty any and a null Value count as no loader. Anything else counts as one,
// including a type other than Value, such as a YamlLoader, for which the any_cast gives null.
bool names_a_loader(const std::any* loader) {
    if (loader == nullptr || !loader->has_value()) {
        return false;
    }
    const Value* value = std::any_cast<Value>(loader);
    return value == nullptr || !value->is_null();
}

}  // namespace

// The check is part of the base initialiser because the base is built before any member or the
// constructor body.
YAMLSettings::YAMLSettings(Map iterable, FileChoice filename, MappingType _dict, FormatOptions load_kwargs,
                           Map named_values)
    : SettingsBase(after_library_check(std::move(iterable)), std::move(filename), std::move(load_kwargs),
                   std::move(named_values)),
      _dict(std::move(_dict)) {}

std::vector<std::string_view> YAMLSettings::declared_members() const {
    std::vector<std::string_view> names = SettingsBase::declared_members();
    names.push_back("_dict");
    return names;
}

std::unique_ptr<SettingsBase> YAMLSettings::new_from_file(const std::string& filename,
                                                          const FormatOptions& options) const {
    // Builds a plain YAMLSettings even when called on a derived object, unless that class
    // overrides this.
    return std::make_unique<YAMLSettings>(from_file(filename, options));
}

void YAMLSettings::load(std::optional<std::string> filename, const FormatOptions& options) {
    // The caller's options are const, so the default goes into a copy.
    FormatOptions reader_options = options;
    if (!names_a_loader(options.find("Loader"))) {
        reader_options.set("Loader", YamlLoader::plain_data);
    }
    SettingsBase::load(yaml_format(), std::move(filename), reader_options);
}

void YAMLSettings::save(std::optional<std::string> filename, const FormatOptions& options) {
    refuse_options("YAMLSettings.save", options);
    SettingsBase::save(yaml_format(), std::move(filename));
}

void YAMLSettings::setsave(const StoreKey& option, Value value, std::optional<std::string> filename,
                           const FormatOptions& options) {
    refuse_options("YAMLSettings.setsave", options);
    SettingsBase::setsave(option, std::move(value), std::move(filename));
}

}  // namespace settings_files
