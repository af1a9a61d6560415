#pragma once

#include <cstddef>
#include <cstdint>

#include "common/error.h"
#include "settings_files/settings_format.h"

namespace settings_files {

// How the YAML reader builds values: the reader option "Loader" holds one of these. Plain
// data is the only mode: mappings, sequences and scalars of the standard YAML 1.1 kinds.
enum class YamlLoader { plain_data };

// A YAML document the reader refuses, or a value the writer cannot write so that it reads
// back equal.
class YamlError : public common::ValueError {
public:
    using ValueError::ValueError;
};

// Limits that keep a small document (aliases repeating aliases) from growing without end:
// collections nest at most this deep and a document holds at most this many values, each
// alias counting as the values it repeats.
inline constexpr std::size_t yaml_max_depth = 256;
inline constexpr std::size_t yaml_max_values = 1'000'000;

// A few values can still hold much text. The bytes of every scalar's text, each alias
// counting as the text it repeats and each anchor's kept copy too, are at most
// yaml_text_growth times the document's size plus yaml_text_allowance: a small file may
// repeat up to 16 MiB of text, a larger one sixteen times its size. Without anchors a
// document holds at most one and a half times its size in text (the escapes \L and \P), so
// only repeated text reaches the bound.
inline constexpr std::size_t yaml_text_growth = 16;
inline constexpr std::size_t yaml_text_allowance = std::size_t{16} << 20;

constexpr std::size_t yaml_max_text(std::size_t document_bytes) {
    if (document_bytes > (SIZE_MAX - yaml_text_allowance) / yaml_text_growth) {
        return SIZE_MAX;
    }
    return yaml_text_growth * document_bytes + yaml_text_allowance;
}

// The YAML reader and writer. Reading takes one option, "Loader" (a YamlLoader; absent or
// a null Value means plain data); writing takes none. common::TypeError for an option it
// does not know or a Loader it does not have; YamlError for a document it refuses.
// common::ImportError when Brenvik was built without yaml-cpp.
const SettingsFormat& yaml_format();

}  // namespace settings_files
