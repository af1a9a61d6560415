#include "settings_files/text_codec.h"

#include "common/format.h"

namespace settings_files {

std::string unencodable_character_message(std::string_view codec_name, char32_t code_point, std::size_t position) {
    const std::string escaped = code_point > 0xFFFF
                                    ? common::format_printf("\\U%08x", static_cast<unsigned>(code_point))
                                    : common::format_printf("\\u%04x", static_cast<unsigned>(code_point));
    return common::format_printf("'%.*s' codec can't encode character '%s' in position %zu: character maps to <undefined>",
                                 static_cast<int>(codec_name.size()), codec_name.data(), escaped.c_str(), position);
}

}  // namespace settings_files
