#pragma once

#include <memory>
#include <optional>

#include "common/error.h"

namespace brenvik {

// The percent a system gives when it cannot tell the charge.
inline constexpr int unknown_charge_percent = 255;

// What a check learns from one question to the system about its power.
struct BatteryReading {
    int charge_percent;    // 0 to 100 as the system reports it, or unknown_charge_percent
    bool mains_connected;  // the charger (or any other outside supply) is feeding the machine

    bool operator==(const BatteryReading&) const = default;
};

// Empty when the system has no battery.
using PowerStatus = std::optional<BatteryReading>;

// The power status could not be read at all (not the same as "no battery").
class PowerStatusError : public common::OSError {
public:
    using OSError::OSError;
};

// Asks the system afresh on every call; throws PowerStatusError when it cannot.
class PowerStatusReader {
public:
    virtual ~PowerStatusReader() = default;
    virtual PowerStatus read_power_status() = 0;
};

// The reader of the system this program runs on (one definition per platform).
std::unique_ptr<PowerStatusReader> make_system_power_status_reader();

}  // namespace brenvik
