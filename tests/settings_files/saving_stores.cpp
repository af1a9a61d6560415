/*
 * Turns the name of a store's kind into calls on one of four settings stores, so that a caller can
 * create, open and read a file without naming a store class. create_store, open_store and
 * read_store compare the name in turn and throw std::invalid_argument for one they do not know. A
 * store opened for saving lives inside the function that open_store returns, while read_store
 * builds a new store from the file, so it sees what was saved and not what another store holds in
 * memory.
 */
#include "saving_stores.h"

#include <memory>
#include <stdexcept>

#include "common/error.h"
#include "settings_files/json_settings.h"
#include "settings_files/line_settings.h"
#include "settings_files/toml_settings.h"
#include "settings_files/yaml_settings.h"

namespace settings_files_test::saving_stores {

using settings_files::Map;
using settings_files::Value;

namespace {

const Map& loader_defaults() {
    static const Map defaults{{Value("started"), Value("yes")}};
    return defaults;
}

// The function holds its own share of the store, which therefore lives as long as any copy of the
// function. A unique_ptr would not do, as std::function needs something it can copy.
template <class Store>
SetSave setsave_of(std::shared_ptr<Store> store) {
    return [store](const std::string& key, const Value& value) { store->setsave(key, value); };
}

// Only an ImportError counts as a kind that is not built in; any other failure goes on to the
// caller instead of quietly shortening the list of kinds.
bool builds(const std::function<void()>& construct) {
    try {
        construct();
        return true;
    } catch (const common::ImportError&) {
        return false;
    }
}

}  // namespace

std::vector<std::string> available_kinds() {
    std::vector<std::string> kinds{"json", "line"};
    if (builds([] { settings_files::TOMLSettings(); })) {
        kinds.emplace_back("toml");
    }
    if (builds([] { settings_files::YAMLSettings(); })) {
        kinds.emplace_back("yaml");
    }
    return kinds;
}

std::string file_name(const std::string& kind) {
    // Only "line" differs from its extension: it gives "settings.ini", while "json" gives
    // "settings.json".
    return "settings." + (kind == "line" ? std::string("ini") : kind);
}

void create_store(const std::string& kind, const std::string& path, const Map& data) {
    if (kind == "json") {
        settings_files::JSONSettings(data, path).save();
    } else if (kind == "toml") {
        settings_files::TOMLSettings(data, path).save();
    } else if (kind == "yaml") {
        settings_files::YAMLSettings(data, path).save();
    } else if (kind == "line") {
        // This store takes no mapping when it is made, so the entries are set one by one and then
        // saved once.
        settings_files::LineSettings store(path);
        for (const settings_files::MapEntry& entry : data) {
            store.set(entry.key.as_text(), entry.value);
        }
        store.save();
    } else {
        throw std::invalid_argument("no store of the kind " + kind);
    }
}

SetSave open_store(const std::string& kind, const std::string& path) {
    const settings_files::FileChoice file(path);
    if (kind == "json") {
        return setsave_of(std::make_shared<settings_files::JSONSettings>(
            settings_files::load_json_settings(file, loader_defaults())));
    }
    if (kind == "toml") {
        return setsave_of(std::make_shared<settings_files::TOMLSettings>(
            settings_files::load_toml_settings(file, loader_defaults())));
    }
    if (kind == "yaml") {
        return setsave_of(std::make_shared<settings_files::YAMLSettings>(
            settings_files::load_yaml_settings(file, loader_defaults())));
    }
    if (kind == "line") {
        auto store = std::make_shared<settings_files::LineSettings>(path);
        return [store](const std::string& key, const Value& value) {
            // This store reports a failed save by its result, where a caller of the returned
            // function expects an exception; without the check a lost save would pass for a good
            // one.
            if (!store->setsave(key, value)) {
                throw std::runtime_error("the option-per-line store did not save " + key);
            }
        };
    }
    throw std::invalid_argument("no store of the kind " + kind);
}

Map read_store(const std::string& kind, const std::string& path) {
    if (kind == "json") {
        return settings_files::JSONSettings::from_file(path).data;
    }
    if (kind == "toml") {
        return settings_files::TOMLSettings::from_file(path).data;
    }
    if (kind == "yaml") {
        return settings_files::YAMLSettings::from_file(path).data;
    }
    if (kind == "line") {
        const settings_files::LineSettings store(path);
        Map data;
        for (const auto& [name, value] : store.items()) {
            data.set(Value(name), value);
        }
        return data;
    }
    throw std::invalid_argument("no store of the kind " + kind);
}

}  // namespace settings_files_test::saving_stores
