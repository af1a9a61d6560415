#pragma once

#include <functional>
#include <string>
#include <vector>

#include "settings_files/value.h"

// The four kinds of store, reached by name ("json", "toml", "yaml", "line"), for the save
// loop that the kill trials start and for the trials themselves.
namespace settings_files_test::saving_stores {

// The kinds this build has: TOML and YAML only where their libraries are built in.
std::vector<std::string> available_kinds();
// The file name a store of the kind gets in the trials.
std::string file_name(const std::string& kind);

// Writes a new file holding `data`, through a store of the kind.
void create_store(const std::string& kind, const std::string& path, const settings_files::Map& data);

// A store of the kind opened on `path` as a running program holds it (the file read, or the
// loader's defaults when it is missing); the function sets a key and saves the whole file.
using SetSave = std::function<void(const std::string& key, const settings_files::Value& value)>;
SetSave open_store(const std::string& kind, const std::string& path);

// The keys and values in the file, read by a store of the kind; the store's own failure when
// the file is missing or does not parse.
settings_files::Map read_store(const std::string& kind, const std::string& path);

}  // namespace settings_files_test::saving_stores
