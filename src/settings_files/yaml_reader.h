#pragma once

#include <string_view>

#include "settings_files/value.h"

namespace settings_files {

// Reads the one document of a YAML stream as plain data: mappings (keys in document order),
// sequences (as lists) and scalars through the YAML 1.1 resolver; an empty stream is null.
// YamlError for invalid UTF-8, a syntax error, a second document, a duplicate key, a tag
// of another kind of object, an alias inside the node it names, or a document beyond the
// limits on depth, values and text.
Value read_yaml_document(std::string_view text);

}  // namespace settings_files
