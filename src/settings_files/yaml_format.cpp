/*
 * Joins the YAML reader and writer behind the SettingsFormat interface and checks the caller's
 * options before either of them runs.
 */
#include "settings_files/yaml_format.h"

#include <any>
#include <string>

#include "common/format.h"
#include "settings_files/yaml_reader.h"
#include "settings_files/yaml_writer.h"

namespace settings_files {

namespace {

// Accepts an empty option, a null Value or plain_data. The pointer form of any_cast gives null on
// another type instead of throwing, so such an option reaches the TypeError below.
void check_loader(const std::any& loader) {
    if (!loader.has_value()) {
        return;
    }
    if (const Value* value = std::any_cast<Value>(&loader); value != nullptr && value->is_null()) {
        return;
    }
    if (const YamlLoader* mode = std::any_cast<YamlLoader>(&loader);
        mode != nullptr && *mode == YamlLoader::plain_data) {
        return;
    }
    throw common::TypeError("The YAML reader has no such Loader: it reads plain data only (YamlLoader::plain_data).");
}

class YamlFormat final : public SettingsFormat {
public:
    Value load(std::string_view text, const FormatOptions& options) const override {
        for (const auto& [name, option] : options) {
            if (name != "Loader") {
                throw common::TypeError(common::format_printf("The YAML reader has no option '%s'.", name.c_str()));
            }
            check_loader(option);
        }
        return read_yaml_document(text);
    }

    std::string dump(const Map& data, const FormatOptions& options) const override {
        // Writing takes no options, so even "Loader" is refused; the message names the first one
        // in the map's order.
        if (!options.empty()) {
            throw common::TypeError(
                common::format_printf("The YAML writer has no option '%s'.", options.begin()->first.c_str()));
        }
        return write_yaml_document(data);
    }
};

}  // namespace

const SettingsFormat& yaml_format() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const YamlFormat format;
    return format;
}

}  // namespace settings_files
