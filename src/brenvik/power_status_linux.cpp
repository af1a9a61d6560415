#include "brenvik/power_status_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/format.h"
#include "common/utf.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;

// The figures of one battery that a combined percent is made from; each may be missing.
struct BatteryAttributes {
    std::optional<long long> capacity;
    std::optional<long long> energy_now;
    std::optional<long long> energy_full;
    std::optional<long long> charge_now;
    std::optional<long long> charge_full;
};

// An attribute's text without its line end, or nothing when the file is missing or cannot be
// read (a supply may vanish between listing and reading, and some drivers fail reads at times).
std::optional<std::string> read_attribute(const fs::path& supply, const char* name) {
    const int descriptor = ::open((supply / name).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return std::nullopt;
    }
    // Every attribute read here is one short line.
    char buffer[128];
    const ssize_t length = ::read(descriptor, buffer, sizeof buffer);
    ::close(descriptor);
    if (length < 0) {
        return std::nullopt;
    }
    std::string text(buffer, static_cast<std::size_t>(length));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

std::optional<long long> read_number(const fs::path& supply, const char* name) {
    const std::optional<std::string> text = read_attribute(supply, name);
    if (!text) {
        return std::nullopt;
    }
    long long value = 0;
    const char* end = text->data() + text->size();
    const auto [parsed_to, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || parsed_to != end) {
        return std::nullopt;
    }
    return value;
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
        total_now += *(battery.*now);
        total_full += *(battery.*full);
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

BatteryAttributes read_battery_attributes(const fs::path& battery) {
    return {read_number(battery, "capacity"), read_number(battery, "energy_now"), read_number(battery, "energy_full"),
            read_number(battery, "charge_now"), read_number(battery, "charge_full")};
}

int charge_percent_of(const std::vector<fs::path>& battery_folders) {
    if (battery_folders.size() == 1) {
        if (const std::optional<long long> capacity = read_number(battery_folders.front(), "capacity")) {
            return static_cast<int>(*capacity);
        }
    }
    std::vector<BatteryAttributes> batteries;
    for (const fs::path& battery : battery_folders) {
        batteries.push_back(read_battery_attributes(battery));
    }
    if (auto by_energy = combined_percent(batteries, &BatteryAttributes::energy_now, &BatteryAttributes::energy_full)) {
        return *by_energy;
    }
    if (auto by_charge = combined_percent(batteries, &BatteryAttributes::charge_now, &BatteryAttributes::charge_full)) {
        return *by_charge;
    }
    return mean_capacity(batteries).value_or(unknown_charge_percent);
}

std::vector<fs::path> list_supplies(const fs::path& folder) {
    std::vector<fs::path> supplies;
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        supplies.push_back(entry->path());
    }
    if (error == std::errc::no_such_file_or_directory && supplies.empty()) {
        return supplies;
    }
    if (error) {
        throw PowerStatusError(common::format_printf("Failed to list the power supplies in %s: %s",
                                                     common::path_to_utf8(folder).c_str(), error.message().c_str()));
    }
    // The kernel lists them in no fixed order; the combined percent must not depend on it.
    std::sort(supplies.begin(), supplies.end());
    return supplies;
}

}  // namespace

SysfsPowerStatusReader::SysfsPowerStatusReader(std::filesystem::path supplies_folder)
    : supplies_folder_(std::move(supplies_folder)) {}

PowerStatus SysfsPowerStatusReader::read_power_status() {
    std::vector<fs::path> batteries;
    bool mains_connected = false;
    for (const fs::path& supply : list_supplies(supplies_folder_)) {
        const std::optional<std::string> type = read_attribute(supply, "type");
        if (!type || read_attribute(supply, "scope") == "Device") {
            continue;
        }
        if (*type == "Battery") {
            if (read_number(supply, "present").value_or(1) == 0) {
                continue;
            }
            batteries.push_back(supply);
        } else if (read_number(supply, "online").value_or(0) != 0) {
            // USB supplies say 2 when online with a programmable voltage.
            mains_connected = true;
        }
    }
    if (batteries.empty()) {
        return std::nullopt;
    }
    return BatteryReading{charge_percent_of(batteries), mains_connected};
}

std::unique_ptr<PowerStatusReader> make_system_power_status_reader() {
    return std::make_unique<SysfsPowerStatusReader>();
}

}  // namespace brenvik
