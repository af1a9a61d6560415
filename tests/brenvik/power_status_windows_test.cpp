// Against the system's own GetSystemPowerStatus. Under Wine it reads the host's power
// supplies, which the host's /sys shows through the Z: drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "brenvik/power_status.h"

namespace {

namespace fs = std::filesystem;

const fs::path host_supplies = "Z:/sys/class/power_supply";

bool host_has_a_battery() {
    std::error_code error;
    for (const fs::directory_entry& supply : fs::directory_iterator(host_supplies, error)) {
        std::string type;
        std::ifstream(supply.path() / "type") >> type;
        if (type == "Battery") {
            return true;
        }
    }
    return false;
}

TEST(Win32PowerStatusReader, AnswersWhatTheHostsSuppliesShow) {
    if (!fs::exists("Z:/sys/class")) {
        GTEST_SKIP() << "not under Wine with the host's root as Z:, so the system's answer cannot be checked";
    }
    const brenvik::PowerStatus status = brenvik::make_system_power_status_reader()->read_power_status();
    ASSERT_EQ(status.has_value(), host_has_a_battery());
    if (status) {
        EXPECT_TRUE(status->charge_percent <= 100 || status->charge_percent == brenvik::unknown_charge_percent)
            << status->charge_percent;
    }
}

}  // namespace
