/*
 * Checks two readers by round trip: accepted input is written out, read again and compared through
 * the printable form of its values. The tagged check does this twice, as tagged bytes and as an
 * option line, while the line check does it for a whole settings text. Input that the first
 * decoding step rejects passes with an empty answer.
 */
#include "settings_files/fuzz/fuzz_properties.h"

#include <optional>
#include <vector>

#include "common/error.h"
#include "settings_files/file_text.h"
#include "settings_files/settings_text.h"
#include "settings_files/tagged_form.h"
#include "settings_files/value_codec.h"

namespace settings_files_test {

namespace {

// repr() shows kind, order and the sign of zero, and a nan equals itself there.
std::string shown(const settings_files::Value& value) {
    return std::string(value.kind_name()) + " " + value.repr();
}

// Follows the mapping's iteration order, so comparing two listings finds a moved option as well as
// a changed value.
std::vector<std::string> listing(const settings_files::OptionMap& options) {
    std::vector<std::string> lines;
    for (const auto& [name, value] : options) {
        lines.push_back(name + "=" + shown(value));
    }
    return lines;
}

}  // namespace

std::string check_tagged_reader(std::string_view bytes) {
    const std::optional<settings_files::Value> decoded = settings_files::try_decode_tagged_bytes(bytes);
    if (!decoded) {
        return {};
    }
    try {
        const std::string written = settings_files::tagged_bytes(*decoded);
        const std::optional<settings_files::Value> again = settings_files::try_decode_tagged_bytes(written);
        // Reading back to nothing counts as a failure here, unlike for the input itself, because
        // the writer made these bytes.
        if (!again || shown(*again) != shown(*decoded)) {
            return "the tagged form of " + shown(*decoded) + " does not read back";
        }
        const std::string line_text = settings_files::value_line_text(*decoded);
        if (shown(settings_files::decode_value_part(line_text + "\n")) != shown(*decoded)) {
            return "the option line of " + shown(*decoded) + " does not read back: " + line_text;
        }
    } catch (const common::Error& error) {
        return "a decoded value cannot be written: " + std::string(error.what());
    }
    return {};
}

std::string check_line_reader(std::string_view bytes) {
    std::string text;
    try {
        text = settings_files::decode_file_text(bytes, settings_files::utf8_codec());
    } catch (const common::ValueError&) {
        return {};  // not UTF-8: the read fails, as it should
    }
    // Stands outside the try blocks: text that decoded as UTF-8 has to parse, and an exception
    // here leaves the function instead of becoming an answer.
    const settings_files::OptionMap first = settings_files::parse_settings_text(text);
    std::string saved;
    try {
        saved = settings_files::render_settings_text("# Configuration", std::nullopt, first);
    } catch (const common::Error& error) {
        return "options read from a file cannot be saved: " + std::string(error.what());
    }
    const settings_files::OptionMap second = settings_files::parse_settings_text(saved);
    if (listing(first) != listing(second)) {
        return "a save changed the options; saved text:\n" + saved;
    }
    return {};
}

}  // namespace settings_files_test
