#pragma once

#include <string>

#include "brenvik/monitor_services.h"
#include "settings_files/line_settings.h"

namespace brenvik {

// An option-per-line store ("opts.ini", "keys.ini") as the monitor's settings service. Values
// are read as their text form, so a stored "on" compares as "on"; a missing key is empty text.
class LineSettingsStore : public SettingsStore {
public:
    explicit LineSettingsStore(settings_files::LineSettings& store) : store_(store) {}

    std::string get(const std::string& key) override;
    void setsave(const std::string& key, const std::string& value) override;

private:
    settings_files::LineSettings& store_;
};

}  // namespace brenvik
