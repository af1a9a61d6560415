#pragma once

#include <string>

#include "settings_files/value.h"

namespace settings_files {

// Writes a mapping as one YAML document in block style that read_yaml_document reads back
// equal (a tuple comes back as a list). The document is ASCII: other characters are escaped.
// YamlError for a value it cannot write that way: invalid UTF-8 in a text, a time of day, a
// key that is not a scalar, nesting beyond the reader's depth.
std::string write_yaml_document(const Map& data);

}  // namespace settings_files
