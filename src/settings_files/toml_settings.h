#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings_files/call_options.h"
#include "settings_files/common_base.h"
#include "settings_files/mapping_type.h"
#include "settings_files/settings_format.h"
#include "settings_files/value.h"

namespace settings_files {

// Settings kept in a TOML file (toml_format.h tells how values are read and written).
//
// Every load hands the reader `_dict`, the mapping type tables are built with, as its option
// "_dict"; a load given "_dict" itself fails with common::TypeError before anything changes.
// save and setsave take no writer options (common::TypeError when given some).
//
// Built without toml++, constructing a store, from_file and load_toml_settings fail with
// common::ImportError before anything is set, whether the file exists or not.
//
// A class derived from TOMLSettings takes the same constructor arguments and overrides
// class_name() and new_from_file() (add_file builds a store of the class through it).
class TOMLSettings : public SettingsBase {
public:
    explicit TOMLSettings(Map iterable = {}, FileChoice filename = {}, MappingType _dict = MappingType::plain(),
                          FormatOptions load_kwargs = {}, Map named_values = {});

    std::string_view class_name() const override { return "TOMLSettings"; }
    std::vector<std::string_view> declared_members() const override;

    // A store of the class Store (a class derived from TOMLSettings gets itself) built with
    // the file name and `_dict`, then loaded with the options. Nothing is caught: a missing
    // file is common::FileNotFoundError, a document that does not read the reader's failure.
    template <class Store = TOMLSettings>
    static Store from_file(const FileChoice& filename, MappingType _dict, const FormatOptions& options = {}) {
        Store store(Map(), filename, std::move(_dict));
        store.load(std::nullopt, options);
        return store;
    }
    // As above, with "_dict" taken out of the options when they hold it (load_settings passes
    // the loader's `_dict` this way).
    template <class Store = TOMLSettings>
    static Store from_file(const FileChoice& filename, const FormatOptions& options = {}) {
        auto [dict, load_options] = split_mapping_type(options);
        return from_file<Store>(filename, std::move(dict), load_options);
    }
    // The store load_settings builds for a missing file: the defaults, the file name, and the
    // loader's `_dict` as the store's own, so that every later load reads with it; the other
    // options become load_kwargs.
    template <class Store = TOMLSettings>
    static Store from_defaults(Map default_settings, std::optional<std::string> filename, FormatOptions load_kwargs) {
        auto [dict, kept_options] = split_mapping_type(load_kwargs);
        Store store(Map(), FileChoice(), std::move(dict));
        store.initialize(std::move(default_settings), FileChoice(filename), std::move(kept_options));
        return store;
    }
    std::unique_ptr<SettingsBase> new_from_file(const std::string& filename,
                                                const FormatOptions& options) const override;

    using SettingsBase::load;
    using SettingsBase::save;
    void load(std::optional<std::string> filename = std::nullopt, const FormatOptions& options = {}) override;
    void save(std::optional<std::string> filename = std::nullopt, const FormatOptions& options = {}) override;
    void setsave(const StoreKey& option, Value value, std::optional<std::string> filename = std::nullopt,
                 const FormatOptions& options = {}) override;

    MappingType _dict;

private:
    // The "_dict" of the options (the plain mapping type when they hold none) and the rest.
    // common::TypeError when "_dict" holds no MappingType.
    static std::pair<MappingType, FormatOptions> split_mapping_type(const FormatOptions& options);
};

// The store of the class Store from its TOML file, with the defaults filling the keys the
// file lacks; when the file is missing, a store holding the defaults, the file not created
// (load_settings in common_base.h). `_dict` and the options go to from_file, or, for a
// missing file, `_dict` to the new store and the options to its load_kwargs. Options that
// hold "_dict" as well fail with common::TypeError.
template <class Store = TOMLSettings>
Store load_toml_settings(FileChoice filename, Map default_settings = {}, MappingType _dict = MappingType::plain(),
                         const FormatOptions& options = {}) {
    FormatOptions loader_options{{"_dict", std::move(_dict)}};
    for (const auto& [name, value] : options) {
        if (name == "_dict") {
            throw repeated_option("load_toml_settings", "_dict");
        }
        loader_options.set(name, value);
    }
    return load_settings<Store>(std::move(filename), std::move(default_settings), std::move(loader_options));
}

// A translation of one scalar read from a file, given its type name, its source text and its
// converted value, that keeps the value as it is. Nothing calls it; a caller may start from
// it when writing its own translation.
Value default_translate(std::string_view strtype, std::string_view strvalue, Value value);

}  // namespace settings_files
