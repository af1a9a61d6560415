#include "settings_files/settings_text.h"

#include <algorithm>

#include "common/error.h"
#include "common/repr.h"
#include "settings_files/text_whitespace.h"
#include "settings_files/value_codec.h"

namespace settings_files {

namespace {

// Hops from one to the next with the library's search, which is many times faster than a
// byte-by-byte count when they are a line apart.
std::size_t count_of(std::string_view text, char wanted) {
    std::size_t count = 0;
    for (std::size_t found = text.find(wanted); found != std::string_view::npos; found = text.find(wanted, found + 1)) {
        ++count;
    }
    return count;
}

}  // namespace

std::string render_settings_text(std::string_view header_line, const std::optional<std::string>& comment_block,
                                 const OptionMap& settings) {
    std::string text(header_line);
    text += '\n';
    if (comment_block) {
        text += *comment_block + '\n';
    }
    for (const auto& [name, value] : settings) {
        if (name.find_first_of("\r\n") != std::string::npos) {
            throw common::ValueError("Line ends are not allowed in options: " + common::repr(name));
        }
        text += name + '=' + value_line_text(value) + '\n';
    }
    return text;
}

OptionMap parse_settings_text(std::string_view text) {
    OptionMap settings;
    // A line is an option only when it holds "=": sized once, the table does not grow
    // through the file, and a file of blank or comment lines reserves nothing.
    settings.reserve(std::min(count_of(text, '\n') + 1, count_of(text, '=')));
    std::size_t line_start = 0;
    while (line_start < text.size()) {
        const std::size_t line_feed = text.find('\n', line_start);
        const std::size_t line_end = line_feed == std::string_view::npos ? text.size() : line_feed + 1;
        const std::string_view line = text.substr(line_start, line_end - line_start);
        line_start = line_end;

        if (strip_leading_white_space(line).starts_with('#')) {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        // The name's slot is fetched while the value is decoded: in a large file the table
        // is far out of cache, and waiting for it once per line is the dearest step here.
        OptionMap::HashedName name = settings.hashed_name(std::string(line.substr(0, equals)));
        Value value = decode_value_part(line.substr(equals + 1));
        settings.set(std::move(name), std::move(value));
    }
    return settings;
}

}  // namespace settings_files
