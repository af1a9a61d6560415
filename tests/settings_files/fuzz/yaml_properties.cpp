/*
 * Reads bytes as a YAML document, writes the result and reads it once more, comparing kind and
 * printable form. Input passes early when the reader rejects it with YamlError or when its top
 * value is not a map, the kind handed to the writer. Other exceptions derived from std::exception
 * become the answer.
 */
#include "settings_files/fuzz/yaml_properties.h"

#include <exception>

#include "settings_files/value.h"
#include "settings_files/yaml_format.h"
#include "settings_files/yaml_reader.h"
#include "settings_files/yaml_writer.h"

namespace settings_files_test {

namespace {

// Kind and printable form: shows order, and a nan equals itself there.
std::string shown(const settings_files::Value& value) {
    return std::string(value.kind_name()) + " " + value.repr();
}

}  // namespace

std::string check_yaml_reader(std::string_view bytes) {
    using settings_files::Value;
    Value read;
    try {
        read = settings_files::read_yaml_document(bytes);
    } catch (const settings_files::YamlError&) {
        return "";
    } catch (const std::exception& failure) {
        return std::string("the reader failed with another failure: ") + failure.what();
    }
    if (!read.is(settings_files::Kind::map)) {
        return "";
    }
    std::string written;
    try {
        written = settings_files::write_yaml_document(read.as_map());
    } catch (const std::exception& failure) {
        return std::string("what was read cannot be written: ") + failure.what();
    }
    try {
        const Value again = settings_files::read_yaml_document(written);
        if (shown(again) != shown(read)) {
            return "read back as " + shown(again) + " instead of " + shown(read) + " from:\n" + written;
        }
    } catch (const std::exception& failure) {
        // No separate YamlError case here: refusing arbitrary input is fine, but refusing the
        // writer's own output breaks the property.
        return std::string("what was written does not read: ") + failure.what() + "\n" + written;
    }
    return "";
}

}  // namespace settings_files_test
