#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings_files/common_base.h"
#include "settings_files/mapping_type.h"
#include "settings_files/settings_format.h"
#include "settings_files/value.h"

namespace settings_files {

// Settings kept in a YAML file (yaml_format.h tells how values are read and written).
//
// Every load hands the reader the option "Loader": the caller's, or, when the call gives none
// or a null one, the plain-data mode (YamlLoader::plain_data), which then replaces a Loader
// kept from an earlier load. save and setsave take no writer options (common::TypeError when
// given some). `_dict` is kept as the TOML store keeps it; reading YAML does not use it.
//
// Built without yaml-cpp, constructing a store, from_file and load_yaml_settings fail with
// common::ImportError before anything is set, whether the file exists or not.
//
// A class derived from YAMLSettings takes the same constructor arguments and overrides
// class_name() and new_from_file() (add_file builds a store of the class through it).
class YAMLSettings : public SettingsBase {
public:
    explicit YAMLSettings(Map iterable = {}, FileChoice filename = {}, MappingType _dict = MappingType::plain(),
                          FormatOptions load_kwargs = {}, Map named_values = {});

    std::string_view class_name() const override { return "YAMLSettings"; }
    std::vector<std::string_view> declared_members() const override;

    // A store of the class Store (a class derived from YAMLSettings gets itself) built with
    // the file name only, then loaded with the options. Nothing is caught: a missing file is
    // common::FileNotFoundError, a document that does not read the reader's failure.
    template <class Store = YAMLSettings>
    static Store from_file(const FileChoice& filename, const FormatOptions& options = {}) {
        Store store(Map(), filename);
        store.load(std::nullopt, options);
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
};

// The store of the class Store from its YAML file, with the defaults filling the keys the
// file lacks; when the file is missing, a store holding the defaults with the options as its
// load_kwargs, the file not created (load_settings in common_base.h).
template <class Store = YAMLSettings>
Store load_yaml_settings(FileChoice filename, Map default_settings = {}, FormatOptions options = {}) {
    return load_settings<Store>(std::move(filename), std::move(default_settings), std::move(options));
}

}  // namespace settings_files
