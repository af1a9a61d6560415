/*
 * Keeps settings as JSON by putting checked option sets around the base store's load, save and
 * setsave. The store's decoder goes to the reader and its encoder to the writer, both under the
 * option name "cls", which load and save refuse from a caller. Options are checked before the base
 * operation is called, so a refused one throws with nothing read or written. Coders can also
 * travel inside an option set: json_loader_options packs them and split_coders takes them out
 * again.
 */
#include "settings_files/json_settings.h"

#include <any>

#include "common/error.h"
#include "common/repr.h"
#include "settings_files/call_options.h"

namespace settings_files {

namespace {

template <class Coder>
std::shared_ptr<const Coder> coder_of(const std::any& option, std::string_view name, std::string_view coder_name) {
    // any_cast matches the exact type, so a pointer to a derived or non-const coder must be
    // converted to JSONEncoderPtr or JSONDecoderPtr before it is stored as an option.
    if (const auto* coder = std::any_cast<std::shared_ptr<const Coder>>(&option)) {
        return *coder;
    }
    if (const auto* value = std::any_cast<Value>(&option); value != nullptr && value->is_null()) {
        return nullptr;
    }
    throw common::TypeError("JSONSettings' " + common::repr(name) + " is a " + std::string(coder_name) + " or null");
}

// save and setsave write with the options the store chooses; the caller picks only the order
// of the keys, "sort_keys" (false when not given).
Value sort_keys_option(std::string_view operation, const FormatOptions& options) {
    Value sort_keys(false);
    for (const auto& [name, value] : options) {
        if (name != "sort_keys") {
            throw unexpected_option("JSONSettings." + std::string(operation), name);
        }
        const auto* given = std::any_cast<Value>(&value);
        if (given == nullptr) {
            throw common::TypeError("JSONSettings." + std::string(operation) + "() takes 'sort_keys' as a Value");
        }
        // Kept as a Value: the JSON writer decides by its truth, so an integer 1 sorts as true
        // does.
        sort_keys = *given;
    }
    return sort_keys;
}

}  // namespace

// The base is built first, so encoder and decoder do not exist yet while its constructor runs.
JSONSettings::JSONSettings(Map iterable, FileChoice filename, JSONEncoderPtr encoder, JSONDecoderPtr decoder,
                           FormatOptions load_kwargs, Map named_values)
    : SettingsBase(std::move(iterable), std::move(filename), std::move(load_kwargs), std::move(named_values)),
      encoder(std::move(encoder)),
      decoder(std::move(decoder)) {}

std::vector<std::string_view> JSONSettings::declared_members() const {
    std::vector<std::string_view> names = SettingsBase::declared_members();
    names.push_back("encoder");
    names.push_back("decoder");
    return names;
}

// The new store gets its coders from the options alone; those of this store are not passed on.
std::unique_ptr<SettingsBase> JSONSettings::new_from_file(const std::string& filename,
                                                          const FormatOptions& options) const {
    return std::make_unique<JSONSettings>(from_file(filename, options));
}

void JSONSettings::load(std::optional<std::string> filename, const FormatOptions& options) {
    if (options.contains("cls")) {
        throw repeated_option("JSONSettings.load", "cls");
    }
    // A null decoder is still a JSONDecoderPtr inside the option, which the reader takes as the
    // standard decoder.
    FormatOptions reader_options{{"cls", decoder}};
    reader_options.update(options);
    SettingsBase::load(json_format(), std::move(filename), reader_options);
}

void JSONSettings::save(std::optional<std::string> filename, const FormatOptions& options) {
    const FormatOptions writer_options{
        {"indent", Value(4)}, {"sort_keys", sort_keys_option("save", options)}, {"cls", encoder}};
    SettingsBase::save(json_format(), std::move(filename), writer_options);
}

void JSONSettings::save(std::optional<std::string> filename, bool sort_keys) {
    // Goes through the virtual save, so an override in a derived class also serves this overload.
    // The flag is wrapped because sort_keys_option refuses a bare bool.
    save(std::move(filename), FormatOptions{{"sort_keys", Value(sort_keys)}});
}

// The result of the check is dropped: it is there to throw before the base class can change a
// value.
void JSONSettings::setsave(const StoreKey& option, Value value, std::optional<std::string> filename,
                           const FormatOptions& options) {
    (void)sort_keys_option("setsave", options);
    SettingsBase::setsave(option, std::move(value), std::move(filename), options);
}

void JSONSettings::setsave(const StoreKey& option, Value value, std::optional<std::string> filename, bool sort_keys) {
    setsave(option, std::move(value), std::move(filename), FormatOptions{{"sort_keys", Value(sort_keys)}});
}

JSONSettings::Coders JSONSettings::split_coders(const FormatOptions& options) {
    Coders coders;
    for (const auto& [name, value] : options) {
        if (name == "encoder") {
            coders.encoder = coder_of<JSONEncoder>(value, name, "JSONEncoder");
        } else if (name == "decoder") {
            coders.decoder = coder_of<JSONDecoder>(value, name, "JSONDecoder");
        } else {
            // Whatever is no coder is passed on unchecked; a "cls" among these is refused later by
            // load.
            coders.rest.set(name, value);
        }
    }
    return coders;
}

FormatOptions json_loader_options(JSONEncoderPtr encoder, JSONDecoderPtr decoder, const FormatOptions& options) {
    FormatOptions loader_options{{"encoder", std::move(encoder)}, {"decoder", std::move(decoder)}};
    for (const auto& [name, value] : options) {
        if (name == "encoder" || name == "decoder" || name == "cls") {
            // Without this check, set would put the caller's coder in place of the one given as an
            // argument.
            throw repeated_option("load_json_settings", name);
        }
        loader_options.set(name, value);
    }
    return loader_options;
}

}  // namespace settings_files
