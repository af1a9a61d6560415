// The system's own power-status reader against supplies the test world lays out. CTest runs
// this program once per world (see CMakeLists.txt) inside tests/support/private-power-supplies,
// which writes the world's supplies into a private /sys/class/power_supply (Wine's
// GetSystemPowerStatus reads the same folder) and says in BRENVIK_EXPECTED_POWER_STATUS what
// they come to: "none", or "<percent> <1 or 0, whether mains power is connected>".
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "brenvik/power_status.h"

namespace brenvik_test {
namespace {

using brenvik::BatteryReading;
using brenvik::PowerStatus;

TEST(SystemPowerStatusReader, AnswersWhatThePrivateSuppliesHold) {
    const char* expected_text = std::getenv("BRENVIK_EXPECTED_POWER_STATUS");
    if (std::getenv("BRENVIK_PRIVATE_POWER_SUPPLIES") == nullptr || expected_text == nullptr) {
        GTEST_SKIP() << "needs a world of supplies of its own in a private mount namespace "
                        "(tests/support/private-power-supplies, as CTest starts it); this machine's own supplies "
                        "must not decide the test";
    }
    PowerStatus expected;
    if (std::string(expected_text) != "none") {
        std::istringstream fields(expected_text);
        BatteryReading reading{};
        ASSERT_TRUE(fields >> reading.charge_percent >> reading.mains_connected) << expected_text;
        expected = reading;
    }
    EXPECT_EQ(brenvik::make_system_power_status_reader()->read_power_status(), expected);
}

}  // namespace
}  // namespace brenvik_test
