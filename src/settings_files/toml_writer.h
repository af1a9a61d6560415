#pragma once

#include <string>

#include "settings_files/value.h"

namespace settings_files {

// The TOML document of a mapping, as toml_format() writes it (see toml_format.h).
// common::TypeError for a null value or a key that is not a text, common::ValueError for a
// text that is not valid UTF-8 or nesting deeper than max_toml_depth; nothing is returned
// then.
std::string toml_document(const Map& document);

}  // namespace settings_files
