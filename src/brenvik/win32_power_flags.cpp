/*
 * Translates raw Win32 power bytes into a PowerStatus, ruling out a missing battery first.
 */
#include "brenvik/win32_power_flags.h"

namespace brenvik {

PowerStatus power_status_from_win32(std::uint8_t ac_line_status, std::uint8_t battery_flag,
                                    std::uint8_t battery_life_percent) {
    // Tested as a bit, so 129 (128 + 1) also means no battery.
    if ((battery_flag & win32_power::battery_flag_no_system_battery) != 0) {
        return std::nullopt;
    }
    return BatteryReading{battery_life_percent, ac_line_status == win32_power::ac_line_online};
}

}  // namespace brenvik
