#pragma once

#include <string>
#include <utility>

namespace settings_files {

// The mapping type a store's reader builds its tables with (the TOML and YAML stores'
// `_dict`), told by its name and by whether it is a mapping at all. Values hold one kind of
// mapping, Map, so a type derived from the plain mapping reads as a plain Map; only a type
// that is no mapping changes what a load does: it fails.
struct MappingType {
    std::string name = "dict";
    bool is_mapping = true;

    static MappingType plain() { return {}; }
    static MappingType derived(std::string name) { return {std::move(name), true}; }
    static MappingType not_mapping(std::string name) { return {std::move(name), false}; }

    bool operator==(const MappingType&) const = default;
};

}  // namespace settings_files
