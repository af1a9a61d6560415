#include "brenvik/power_status_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "common/descriptor_posix.h"
#include "common/format.h"

namespace brenvik {
namespace {

// The reader runs twice a second for as long as the program runs, so it works on plain
// texts and fixed buffers: building path objects cost many times more than the reads.

// The figures of one battery that a combined percent is made from; each may be missing.
struct BatteryAttributes {
    std::optional<long long> capacity;
    std::optional<long long> energy_now;
    std::optional<long long> energy_full;
    std::optional<long long> charge_now;
    std::optional<long long> charge_full;
};

using common::Descriptor;

// One supply's folder, opened once so that each of its attributes is opened by its name alone.
Descriptor open_supply(const Descriptor& supplies, const char* name) {
    return Descriptor(::openat(supplies.get(), name, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Every attribute read here is one short line.
struct AttributeText {
    char text[64];
    std::size_t length = 0;

    std::string_view view() const { return {text, length}; }
};

// Fills `attribute` with an attribute's text without its line end; false when the file is
// missing or cannot be read (a supply may vanish between listing and reading, and some drivers
// fail reads at times).
bool read_attribute(const Descriptor& supply, const char* name, AttributeText& attribute) {
    if (supply.get() < 0) {
        return false;
    }
    const int descriptor = ::openat(supply.get(), name, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const ssize_t length = ::read(descriptor, attribute.text, sizeof attribute.text);
    ::close(descriptor);
    if (length < 0) {
        return false;
    }
    attribute.length = static_cast<std::size_t>(length);
    while (attribute.length > 0 &&
           (attribute.text[attribute.length - 1] == '\n' || attribute.text[attribute.length - 1] == ' ')) {
        --attribute.length;
    }
    return true;
}

std::optional<long long> read_number(const Descriptor& supply, const char* name) {
    AttributeText attribute;
    if (!read_attribute(supply, name, attribute)) {
        return std::nullopt;
    }
    long long value = 0;
    const char* end = attribute.text + attribute.length;
    const auto [parsed_to, error] = std::from_chars(attribute.text, end, value);
    if (error != std::errc() || parsed_to != end) {
        return std::nullopt;
    }
    return value;
}

// A capacity outside 0 to 100 is a driver's or firmware's fault, not a charge: it counts as
// unknown, like one that cannot be read, and must never pass for a mark.
std::optional<long long> read_capacity(const Descriptor& supply) {
    const std::optional<long long> capacity = read_number(supply, "capacity");
    if (capacity && (*capacity < 0 || *capacity > 100)) {
        return std::nullopt;
    }
    return capacity;
}

int percent_of(long long now, long long full) {
    // Worn batteries often report a little more than full.
    const double percent = std::round(100.0 * static_cast<double>(now) / static_cast<double>(full));
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

// The sum of now over the sum of full, when every battery has both figures.
std::optional<int> combined_percent(const std::vector<BatteryAttributes>& batteries,
                                    std::optional<long long> BatteryAttributes::*now,
                                    std::optional<long long> BatteryAttributes::*full) {
    long long total_now = 0;
    long long total_full = 0;
    for (const BatteryAttributes& battery : batteries) {
        if (!(battery.*now) || !(battery.*full)) {
            return std::nullopt;
        }
        // Figures too large to add up are no reading at all.
        if (__builtin_add_overflow(total_now, *(battery.*now), &total_now) ||
            __builtin_add_overflow(total_full, *(battery.*full), &total_full)) {
            return std::nullopt;
        }
    }
    if (total_full <= 0) {
        return std::nullopt;
    }
    return percent_of(total_now, total_full);
}

// For batteries that give neither the same kind of figures nor sizes to weigh them by.
std::optional<int> mean_capacity(const std::vector<BatteryAttributes>& batteries) {
    long long total = 0;
    for (const BatteryAttributes& battery : batteries) {
        if (!battery.capacity) {
            return std::nullopt;
        }
        total += *battery.capacity;
    }
    return percent_of(total, 100 * static_cast<long long>(batteries.size()));
}

BatteryAttributes read_battery_attributes(const Descriptor& battery) {
    return {read_capacity(battery), read_number(battery, "energy_now"), read_number(battery, "energy_full"),
            read_number(battery, "charge_now"), read_number(battery, "charge_full")};
}

// The percent of several batteries, or of one without a capacity.
int combined_charge_percent(const Descriptor& supplies, std::vector<std::string>& battery_names) {
    // The kernel lists supplies in no fixed order; the combined percent must not depend on it.
    std::sort(battery_names.begin(), battery_names.end());
    std::vector<BatteryAttributes> batteries;
    for (const std::string& name : battery_names) {
        batteries.push_back(read_battery_attributes(open_supply(supplies, name.c_str())));
    }
    if (auto by_energy = combined_percent(batteries, &BatteryAttributes::energy_now, &BatteryAttributes::energy_full)) {
        return *by_energy;
    }
    if (auto by_charge = combined_percent(batteries, &BatteryAttributes::charge_now, &BatteryAttributes::charge_full)) {
        return *by_charge;
    }
    return mean_capacity(batteries).value_or(unknown_charge_percent);
}

[[noreturn]] void throw_listing_failure(const std::string& folder, int error) {
    throw PowerStatusError(common::format_printf("Failed to list the power supplies in %s: %s", folder.c_str(),
                                                 std::generic_category().message(error).c_str()));
}

// Calls `visit` with the name of each supply in the open supplies folder, in the kernel's
// order. The entries are read straight into a buffer on the stack: opendir would allocate a
// 32 KiB buffer at every read.
template <typename Visit>
void for_each_supply(const std::string& folder, const Descriptor& listing, Visit&& visit) {
    alignas(dirent64) char entries[4096];
    for (;;) {
        const ssize_t length = ::getdents64(listing.get(), entries, sizeof entries);
        if (length < 0) {
            throw_listing_failure(folder, errno);
        }
        if (length == 0) {
            return;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + offset);
            offset += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            visit(name);
        }
    }
}

}  // namespace

SysfsPowerStatusReader::SysfsPowerStatusReader(std::filesystem::path supplies_folder)
    : supplies_folder_(std::move(supplies_folder)) {}

PowerStatus SysfsPowerStatusReader::read_power_status() {
    const std::string& folder = supplies_folder_.native();
    const Descriptor supplies(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (supplies.get() < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw_listing_failure(folder, errno);
    }
    std::vector<std::string>& batteries = battery_names_;
    batteries.clear();
    // Read while the battery's folder is open: one battery is by far the common case.
    std::optional<long long> first_capacity;
    bool mains_connected = false;
    for_each_supply(folder, supplies, [&](const char* name) {
        const Descriptor supply = open_supply(supplies, name);
        AttributeText type;
        if (!read_attribute(supply, "type", type)) {
            return;
        }
        if (AttributeText scope; read_attribute(supply, "scope", scope) && scope.view() == "Device") {
            return;
        }
        if (type.view() == "Battery") {
            if (read_number(supply, "present").value_or(1) == 0) {
                return;
            }
            if (batteries.empty()) {
                first_capacity = read_capacity(supply);
            }
            batteries.emplace_back(name);
        } else if (read_number(supply, "online").value_or(0) != 0) {
            // USB supplies say 2 when online with a programmable voltage.
            mains_connected = true;
        }
    });
    if (batteries.empty()) {
        return std::nullopt;
    }
    if (batteries.size() == 1 && first_capacity) {
        return BatteryReading{static_cast<int>(*first_capacity), mains_connected};
    }
    return BatteryReading{combined_charge_percent(supplies, batteries), mains_connected};
}

std::unique_ptr<PowerStatusReader> make_system_power_status_reader() {
    return std::make_unique<SysfsPowerStatusReader>();
}

}  // namespace brenvik
