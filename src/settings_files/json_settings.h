#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings_files/common_base.h"
#include "settings_files/json_format.h"
#include "settings_files/settings_format.h"
#include "settings_files/value.h"

namespace settings_files {

// Settings kept in a JSON file (json_format.h tells how values are read and written).
//
// Every load hands the reader `decoder` as its option "cls"; a load given "cls" itself fails
// with common::TypeError before anything changes. Every save writes with `encoder`, 4 spaces
// per nesting level, keys in the order of data or sorted; "sort_keys" (a Value, by its
// truth) is the only option save and setsave take (common::TypeError for another, before
// anything changes).
//
// Where options stand for named arguments (from_file, load_json_settings), "encoder" and
// "decoder" hold a JSONEncoderPtr and a JSONDecoderPtr (or a null Value).
//
// A class derived from JSONSettings takes the same constructor arguments and overrides
// class_name() and new_from_file() (add_file builds a store of the class through it).
class JSONSettings : public SettingsBase {
public:
    explicit JSONSettings(Map iterable = {}, FileChoice filename = {}, JSONEncoderPtr encoder = nullptr,
                          JSONDecoderPtr decoder = nullptr, FormatOptions load_kwargs = {}, Map named_values = {});

    std::string_view class_name() const override { return "JSONSettings"; }
    std::vector<std::string_view> declared_members() const override;

    // A store of the class Store (a class derived from JSONSettings gets itself) built with
    // the file name, `encoder` and `decoder`, then loaded with the options. Nothing is caught:
    // a missing file is common::FileNotFoundError, a document that does not parse a
    // JSONDecodeError.
    template <class Store = JSONSettings>
    static Store from_file(const FileChoice& filename, JSONEncoderPtr encoder, JSONDecoderPtr decoder,
                           const FormatOptions& options = {}) {
        Store store(Map(), filename, std::move(encoder), std::move(decoder));
        store.load(std::nullopt, options);
        return store;
    }
    // As above, with "encoder" and "decoder" taken out of the options when they hold them
    // (load_settings passes the loader's coders this way).
    template <class Store = JSONSettings>
    static Store from_file(const FileChoice& filename, const FormatOptions& options = {}) {
        Coders coders = split_coders(options);
        return from_file<Store>(filename, std::move(coders.encoder), std::move(coders.decoder), coders.rest);
    }
    // The store load_settings builds for a missing file: the defaults, the file name, the
    // loader's `encoder` and `decoder` as the store's own (kept as reader options they would
    // break every later load), and the other options as load_kwargs.
    template <class Store = JSONSettings>
    static Store from_defaults(Map default_settings, std::optional<std::string> filename, FormatOptions load_kwargs) {
        Coders coders = split_coders(load_kwargs);
        Store store(Map(), FileChoice(), std::move(coders.encoder), std::move(coders.decoder));
        store.initialize(std::move(default_settings), FileChoice(filename), std::move(coders.rest));
        return store;
    }
    std::unique_ptr<SettingsBase> new_from_file(const std::string& filename,
                                                const FormatOptions& options) const override;

    using SettingsBase::load;
    using SettingsBase::save;
    void load(std::optional<std::string> filename = std::nullopt, const FormatOptions& options = {}) override;
    void save(std::optional<std::string> filename = std::nullopt, const FormatOptions& options = {}) override;
    void save(std::optional<std::string> filename, bool sort_keys);
    void setsave(const StoreKey& option, Value value, std::optional<std::string> filename = std::nullopt,
                 const FormatOptions& options = {}) override;
    void setsave(const StoreKey& option, Value value, std::optional<std::string> filename, bool sort_keys);

    JSONEncoderPtr encoder;
    JSONDecoderPtr decoder;

private:
    struct Coders {
        JSONEncoderPtr encoder;
        JSONDecoderPtr decoder;
        FormatOptions rest;
    };
    // common::TypeError when "encoder" or "decoder" holds something else.
    static Coders split_coders(const FormatOptions& options);
};

// The options load_settings gets from load_json_settings: the coders, then the caller's
// options. common::TypeError when those name "encoder", "decoder" or "cls" again.
FormatOptions json_loader_options(JSONEncoderPtr encoder, JSONDecoderPtr decoder, const FormatOptions& options);

// The store of the class Store from its JSON file, with the defaults filling the keys the
// file lacks; when the file is missing, a store holding the defaults, the file not created
// (load_settings in common_base.h). `encoder`, `decoder` and the options go to from_file,
// or, for a missing file, the coders to the new store and the options to its load_kwargs.
template <class Store = JSONSettings>
Store load_json_settings(FileChoice filename, Map default_settings = {}, JSONEncoderPtr encoder = nullptr,
                         JSONDecoderPtr decoder = nullptr, const FormatOptions& options = {}) {
    return load_settings<Store>(std::move(filename), std::move(default_settings),
                                json_loader_options(std::move(encoder), std::move(decoder), options));
}

}  // namespace settings_files
