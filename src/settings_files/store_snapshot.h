#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings_files/line_settings.h"

namespace settings_files {

// The whole-store snapshot of LineSettings: a first line naming the form, then the tagged form
// (tagged_form.h) of (configfile, name, version, header, {option: value}). The tagged form
// has no dates and one kind of fixed-length sequence, so inside the snapshot a date is
// ("date", y, m, d), a date-time ("datetime", y, m, d, h, min, s, us, offset minutes or
// None), a time of day ("time", h, min, s, us) and a value's own fixed-length sequence
// ("tuple", items...).

// The five fields a snapshot restores.
struct StoreSnapshot {
    std::optional<std::string> configfile;
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<LineSettings::Header> header;
    OptionMap settings;
};

// The failures of value serialisation (common::TypeError, common::ValueError).
std::string snapshot_bytes(const LineSettings& store);

// The whole of bytes must be exactly what snapshot_bytes writes for some store; anything
// else is a common::ValueError (or a TaggedFormError), so nothing is taken from a file that
// is cut short, has bytes after its end or holds values of other kinds.
StoreSnapshot read_snapshot(std::string_view bytes);

// configfile with every ".conf" replaced by ".pkl"; none when there is no configfile or it
// holds no ".conf", since the snapshot would then take the settings file's own name.
std::optional<std::string> default_snapshot_name(const std::optional<std::string>& configfile);

}  // namespace settings_files
