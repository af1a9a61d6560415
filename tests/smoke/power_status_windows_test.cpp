// A Windows API call answered by the system the tests run on (Wine reads the host's power supplies).
#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(WindowsApi, SystemPowerStatusAnswersWithValuesInTheirDocumentedRanges) {
    SYSTEM_POWER_STATUS status{};
    ASSERT_NE(GetSystemPowerStatus(&status), 0) << "GetSystemPowerStatus failed: " << GetLastError();
    const int ac = status.ACLineStatus;
    EXPECT_TRUE(ac == 0 || ac == 1 || ac == 255) << ac;
    const int percent = status.BatteryLifePercent;
    EXPECT_TRUE(percent <= 100 || percent == 255) << percent;
}

}  // namespace
