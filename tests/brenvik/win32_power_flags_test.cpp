#include "brenvik/win32_power_flags.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace brenvik_test {
namespace {

using brenvik::BatteryReading;
using brenvik::PowerStatus;

TEST(PowerStatusFromWin32, TranslatesTheFlagsTheMonitorLooksAt) {
    struct Case {
        std::uint8_t ac_line_status;
        std::uint8_t battery_flag;
        std::uint8_t battery_life_percent;
        PowerStatus expected;
    };
    // Battery flags: 1 high, 2 low, 4 critical, 8 charging, 128 no system battery, 255 unknown.
    const Case cases[] = {
        {1, 8, 60, BatteryReading{60, true}},
        {0, 1, 80, BatteryReading{80, false}},
        {0, 2 | 4, 3, BatteryReading{3, false}},
        {1, 0, 100, BatteryReading{100, true}},
        {255, 1, 70, BatteryReading{70, false}},  // AC line status unknown
        {2, 1, 70, BatteryReading{70, false}},    // only exactly 1 is on-line
        {1, 8, 255, BatteryReading{255, true}},   // percent unknown, passed on
        {0, 1, 0, BatteryReading{0, false}},
        {1, 128, 255, std::nullopt},
        {0, 255, 255, std::nullopt},  // the system cannot read the battery
        {1, 128 | 8, 50, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ac " << int{c.ac_line_status} << ", flag " << int{c.battery_flag}
                                        << ", percent " << int{c.battery_life_percent});
        EXPECT_EQ(brenvik::power_status_from_win32(c.ac_line_status, c.battery_flag, c.battery_life_percent),
                  c.expected);
    }
}

}  // namespace
}  // namespace brenvik_test
