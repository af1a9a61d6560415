#pragma once

#include <cstdint>

#include "brenvik/power_status.h"

namespace brenvik {

// The fields of the Win32 SYSTEM_POWER_STATUS that the monitor looks at, and the values of
// them that it tests. Kept free of <windows.h> so the translation is tested on every platform.
namespace win32_power {

inline constexpr std::uint8_t ac_line_online = 1;                    // AC_LINE_ONLINE
inline constexpr std::uint8_t battery_flag_no_system_battery = 128;  // BATTERY_FLAG_NO_BATTERY

}  // namespace win32_power

// No battery when the no-system-battery bit is set, which the "unknown" flag value 255
// includes. Mains only for an AC line status of exactly 1: off-line (0) and unknown (255)
// both count as not connected. The percent is passed on unchanged, 255 included.
PowerStatus power_status_from_win32(std::uint8_t ac_line_status, std::uint8_t battery_flag,
                                    std::uint8_t battery_life_percent);

}  // namespace brenvik
