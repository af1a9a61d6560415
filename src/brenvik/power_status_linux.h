#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "brenvik/power_status.h"

namespace brenvik {

// Reads the kernel's power-supply class: one folder per supply, one small file per attribute.
//  - A battery is a supply of type "Battery" that is present (a battery without a "present"
//    file counts as present). Its percent is its "capacity"; several batteries are combined
//    by energy (energy_now / energy_full), or by charge where energy is missing, else as the
//    mean of their capacities; unknown_charge_percent when none of these can be had. A
//    capacity outside 0 to 100 counts as missing.
//  - Mains is connected when any supply that is not a battery (Mains, USB, USB-C...) is online.
//  - Supplies of scope "Device" power a peripheral (a wireless mouse, a tablet pen), not the
//    machine, and are left out, as Windows reports only system batteries.
// A missing folder means no supplies, so no battery; a folder that cannot be listed throws
// PowerStatusError.
class SysfsPowerStatusReader : public PowerStatusReader {
public:
    explicit SysfsPowerStatusReader(std::filesystem::path supplies_folder = "/sys/class/power_supply");

    PowerStatus read_power_status() override;

private:
    std::filesystem::path supplies_folder_;
    // Kept between reads so that a read allocates nothing once the list has grown.
    std::vector<std::string> battery_names_;
};

}  // namespace brenvik
