/*
 * Reads the power state with one GetSystemPowerStatus call per reading and leaves the meaning of
 * the raw fields to power_status_from_win32.
 */
#include <windows.h>

#include <memory>

#include "brenvik/power_status.h"
#include "brenvik/win32_power_flags.h"
#include "common/format.h"

namespace brenvik {
namespace {

class Win32PowerStatusReader : public PowerStatusReader {
public:
    PowerStatus read_power_status() override {
        SYSTEM_POWER_STATUS status{};
        // Zero means the call failed. It throws rather than returning an empty status, which the
        // charger check would take for a missing battery and quit.
        if (!GetSystemPowerStatus(&status)) {
            throw PowerStatusError(common::format_printf(
                "Failed to read the system power status: error %lu", static_cast<unsigned long>(GetLastError())));
        }
        return power_status_from_win32(status.ACLineStatus, status.BatteryFlag, status.BatteryLifePercent);
    }
};

}  // namespace

std::unique_ptr<PowerStatusReader> make_system_power_status_reader() {
    return std::make_unique<Win32PowerStatusReader>();
}

}  // namespace brenvik
