/*
 * Lets the monitor read and write options as plain text, converting to and from the Value type of
 * the LineSettings store it refers to.
 */
#include "brenvik/line_settings_store.h"

namespace brenvik {

std::string LineSettingsStore::get(const std::string& key) {
    const settings_files::Value& value = store_.get(key);
    return value.is_text() ? value.as_text() : value.str();
}

void LineSettingsStore::setsave(const std::string& key, const std::string& value) {
    store_.setsave(key, settings_files::Value(value));
}

}  // namespace brenvik
