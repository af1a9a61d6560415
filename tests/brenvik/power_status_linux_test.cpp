/*
 * Runs SysfsPowerStatusReader against imitation power-supply folders built in a temporary place,
 * so the results do not depend on the machine's own hardware. Each table case lists supplies;
 * SupplyFolder writes them to disk and the reader must boil them down to one status: empty for no
 * system battery, otherwise a percentage and whether mains power is present. The tests after the
 * table cover the folder itself: missing, not listable, changed between two reads, and too long
 * for a single read.
 */
#include "brenvik/power_status_linux.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/temporary_folder.h"

namespace brenvik_test {
namespace {

namespace fs = std::filesystem;
using brenvik::BatteryReading;
using brenvik::PowerStatus;

// One supply: its folder name and its attribute files as pairs of name and value. Leaving a pair
// out means the file does not exist, which differs from a file with an empty line.
struct Supply {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// A power-supply class folder as the kernel lays it out: one symbolic link per supply, to the
// supply's folder under its device, each attribute a file holding one line.
class SupplyFolder {
public:
    // Creates the class folder even when no supply is added, so NoSupplies tests an empty folder
    // and not a missing one.
    SupplyFolder() { fs::create_directories(class_folder()); }

    // Lets a test reach the device folders directly, or point the reader at a path beside the
    // class folder.
    fs::path root() const { return root_; }
    fs::path class_folder() const { return root_ / "class" / "power_supply"; }

    // Adds one supply. Names must differ, as creating a link that already exists throws.
    void add(const Supply& supply) {
        const fs::path device = root_ / "devices" / supply.name;
        fs::create_directories(device);
        for (const auto& [name, value] : supply.attributes) {
            // The temporary stream is closed at the end of the statement, so the value is on disk
            // before a reader opens the file.
            std::ofstream(device / name) << value << '\n';
        }
        // A reader that skipped links and took only real folders would find no supplies here.
        fs::create_directory_symlink(device, class_folder() / supply.name);
    }

private:
    // Must stay above root_, which is initialized from it. Its lifetime bounds that of the files,
    // so a SupplyFolder has to outlive the reads made from it.
    const test_support::TemporaryFolder folder_;
    const fs::path root_ = folder_.path();
};

struct ReaderCase {
    const char* name;
    std::vector<Supply> supplies;
    // Empty when no system battery is expected; a battery that tells no usable charge is a reading
    // of 255 instead.
    PowerStatus expected;
};

// Keeps failure messages to the case name instead of the nested supplies.
void PrintTo(const ReaderCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class SysfsReader : public testing::TestWithParam<ReaderCase> {};

// Each case gets its own folder. The order of supplies on disk is up to the file system, so no
// expectation may rest on the order in which they were added.
TEST_P(SysfsReader, ReadsTheSuppliesOfTheFolder) {
    SupplyFolder folder;
    for (const Supply& supply : GetParam().supplies) {
        folder.add(supply);
    }
    brenvik::SysfsPowerStatusReader reader(folder.class_folder());
    EXPECT_EQ(reader.read_power_status(), GetParam().expected);
}

// Mains on its own never makes a reading; it only sets the flag beside a battery.
const Supply ac_online{"AC", {{"type", "Mains"}, {"online", "1"}}};
const Supply ac_offline{"AC", {{"type", "Mains"}, {"online", "0"}}};
// Each figure fits a signed 64-bit number, but the sums do not. Three full figures make 27e18,
// which wraps at 2^64 (about 18.4e18) to about 8.6e18, below the 9e18 of summed charge.
const std::vector<std::pair<std::string, std::string>> huge_battery = {
    {"type", "Battery"}, {"energy_now", "3000000000000000000"}, {"energy_full", "9000000000000000000"}};

// Several batteries are weighed by their figures where these are alike: energy (30 + 10) of (40 +
// 60) gives 40, while the mean of 75 and 17 would be 46. Charge works the same way: 3 of 8 million
// is 37.5, rounded to 38. With energy on one battery and charge on the other the units cannot be
// added, so the mean of 20 and 60 gives 40. A capacity outside 0 to 100 is treated as not told,
// and the result is 255 if no figures can replace it.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, SysfsReader,
    testing::Values(
        ReaderCase{"NoSupplies", {}, std::nullopt},
        ReaderCase{"OnlyMains", {ac_online}, std::nullopt},
        ReaderCase{"OneBatteryOnMains",
                   {{"BAT0", {{"type", "Battery"}, {"present", "1"}, {"capacity", "50"}}}, ac_online},
                   BatteryReading{50, true}},
        ReaderCase{"OneBatteryOffMains",
                   {{"BAT0", {{"type", "Battery"}, {"present", "1"}, {"capacity", "73"}}}, ac_offline},
                   BatteryReading{73, false}},
        // The capacity wins over the battery's own figures, which firmware rounds differently.
        ReaderCase{"CapacityOfASingleBatteryAsItStands",
                   {{"BAT0",
                     {{"type", "Battery"}, {"capacity", "49"}, {"energy_now", "50000000"}, {"energy_full", "100000000"}}}},
                   BatteryReading{49, false}},
        ReaderCase{"SingleBatteryWithoutCapacity",
                   {{"BAT0", {{"type", "Battery"}, {"charge_now", "2000000"}, {"charge_full", "4000000"}}}},
                   BatteryReading{50, false}},
        ReaderCase{"BatteryNotPresent",
                   {{"BAT0", {{"type", "Battery"}, {"present", "0"}, {"capacity", "0"}}}, ac_online},
                   std::nullopt},
        ReaderCase{"BatteryWithoutPresentFileCounts",
                   {{"BAT0", {{"type", "Battery"}, {"capacity", "25"}}}},
                   BatteryReading{25, false}},
        ReaderCase{"EmptyBaySkipped",
                   {{"BAT0", {{"type", "Battery"}, {"present", "1"}, {"capacity", "75"}}},
                    {"BAT1", {{"type", "Battery"}, {"present", "0"}}}},
                   BatteryReading{75, false}},
        ReaderCase{"TwoBatteriesByEnergy",
                   {{"BAT0",
                     {{"type", "Battery"}, {"capacity", "75"}, {"energy_now", "30000000"}, {"energy_full", "40000000"}}},
                    {"BAT1",
                     {{"type", "Battery"}, {"capacity", "17"}, {"energy_now", "10000000"}, {"energy_full", "60000000"}}}},
                   BatteryReading{40, false}},
        ReaderCase{"TwoBatteriesByChargeWhereEnergyIsMissing",
                   {{"BAT0",
                     {{"type", "Battery"}, {"capacity", "24"}, {"charge_now", "1000000"}, {"charge_full", "4000000"}}},
                    {"BAT1",
                     {{"type", "Battery"}, {"capacity", "50"}, {"charge_now", "2000000"}, {"charge_full", "4000000"}}},
                    ac_online},
                   BatteryReading{38, true}},
        ReaderCase{"TwoBatteriesWithUnlikeFiguresByMeanCapacity",
                   {{"BAT0",
                     {{"type", "Battery"}, {"capacity", "20"}, {"energy_now", "1"}, {"energy_full", "5"}}},
                    {"BAT1", {{"type", "Battery"}, {"capacity", "60"}, {"charge_now", "3"}, {"charge_full", "5"}}}},
                   BatteryReading{40, false}},
        ReaderCase{"BatteryThatTellsNoCharge", {{"BAT0", {{"type", "Battery"}, {"status", "Unknown"}}}},
                   BatteryReading{255, false}},
        // 2^32 + 50 would be 50 once cut to 32 bits: a mark that no battery reached.
        ReaderCase{"CapacityBeyondAHundredIsUnknown",
                   {{"BAT0", {{"type", "Battery"}, {"capacity", "4294967346"}}}},
                   BatteryReading{255, false}},
        ReaderCase{"CapacityOfAHundredAndOneIsUnknown",
                   {{"BAT0", {{"type", "Battery"}, {"capacity", "101"}}}},
                   BatteryReading{255, false}},
        ReaderCase{"NegativeCapacityIsUnknown", {{"BAT0", {{"type", "Battery"}, {"capacity", "-50"}}}},
                   BatteryReading{255, false}},
        ReaderCase{"ImpossibleCapacityGivesWayToTheCharge",
                   {{"BAT0",
                     {{"type", "Battery"}, {"capacity", "4294967346"}, {"charge_now", "1000000"},
                      {"charge_full", "4000000"}}}},
                   BatteryReading{25, false}},
        ReaderCase{"ImpossibleCapacityOfOneOfTwoIsNoMean",
                   {{"BAT0", {{"type", "Battery"}, {"capacity", "4294967346"}}},
                    {"BAT1", {{"type", "Battery"}, {"capacity", "50"}}}},
                   BatteryReading{255, false}},
        // Added up in 64 bits the full figures would wrap round to less than the charge: 100 %.
        ReaderCase{"FiguresTooLargeToAddUpAreUnknown",
                   {{"BAT0", huge_battery}, {"BAT1", huge_battery}, {"BAT2", huge_battery}},
                   BatteryReading{255, false}},
        ReaderCase{"UsbOnlineIsMains",
                   {{"BAT0", {{"type", "Battery"}, {"capacity", "50"}}},
                    ac_offline,
                    {"ucsi-source-psy-USBC000:001", {{"type", "USB"}, {"online", "2"}}}},
                   BatteryReading{50, true}},
        ReaderCase{"UsbOfflineIsNot",
                   {{"BAT0", {{"type", "Battery"}, {"capacity", "50"}}},
                    {"ucsi-source-psy-USBC000:001", {{"type", "USB"}, {"online", "0"}}}},
                   BatteryReading{50, false}},
        ReaderCase{"PeripheralBatteryIsNoSystemBattery",
                   {{"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "50"}}}, ac_online},
                   std::nullopt},
        ReaderCase{"PeripheralChargerIsNoMains",
                   {{"BAT0", {{"type", "Battery"}, {"scope", "System"}, {"capacity", "50"}}},
                    {"wacom_ac", {{"type", "Mains"}, {"scope", "Device"}, {"online", "1"}}}},
                   BatteryReading{50, false}}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// A system without the class folder is an ordinary case and gives the same answer as one without
// batteries, not an error.
TEST(SysfsReaderFolder, AMissingFolderMeansNoBattery) {
    SupplyFolder folder;
    brenvik::SysfsPowerStatusReader reader(folder.root() / "no-such-folder");
    EXPECT_EQ(reader.read_power_status(), std::nullopt);
}

// In contrast to a missing folder, a path that exists but is a plain file must raise
// PowerStatusError; answering "no battery" would hide the problem.
TEST(SysfsReaderFolder, AFolderThatCannotBeListedIsAFailure) {
    SupplyFolder folder;
    const fs::path not_a_folder = folder.root() / "power_supply";
    std::ofstream(not_a_folder) << "x\n";
    brenvik::SysfsPowerStatusReader reader(not_a_folder);
    try {
        reader.read_power_status();
        // Reached only when the read did not throw, so a silent success fails the test as well.
        FAIL() << "no failure";
    } catch (const brenvik::PowerStatusError& failure) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The system's own reason after the colon is left out, since its wording
        // varies.
        EXPECT_EQ(std::string(failure.what()).rfind("Failed to list the power supplies in " + not_a_folder.string() + ": ", 0),
                  0u)
            << failure.what();
    }
}

// The same reader object is used twice, so a level or mains state kept from the first call would
// show up in the second.
TEST(SysfsReaderFolder, ReadsAfreshOnEveryCall) {
    SupplyFolder folder;
    folder.add({"BAT0", {{"type", "Battery"}, {"capacity", "50"}}});
    folder.add(ac_offline);
    brenvik::SysfsPowerStatusReader reader(folder.class_folder());
    EXPECT_EQ(reader.read_power_status(), (BatteryReading{50, false}));

    // Opening the stream truncates the old value. The write goes to the device folder, and the
    // reader sees it through the link in the class folder.
    std::ofstream(folder.root() / "devices" / "BAT0" / "capacity") << "51\n";
    std::ofstream(folder.root() / "devices" / "AC" / "online") << "1\n";
    EXPECT_EQ(reader.read_power_status(), (BatteryReading{51, true}));
}

// Guards the loop over the listing: a reader that stopped after its first batch could miss the
// battery or the one supply that is online.
TEST(SysfsReaderFolder, ListsMoreSuppliesThanOneBatchOfEntries) {
    SupplyFolder folder;
    folder.add({"BAT0", {{"type", "Battery"}, {"capacity", "42"}}});
    // Long names make the listing far longer than one read of the folder returns.
    for (int index = 0; index < 150; ++index) {
        // Starting at 1000 gives 150 distinct names, up to 1149, none of which collides with the
        // 9999 added below. All are offline, so they cannot set the mains flag.
        folder.add({"ucsi-source-psy-USBC000:" + std::to_string(1000 + index), {{"type", "USB"}, {"online", "0"}}});
    }
    // The only source of true in the expected reading: among 152 supplies this single entry has to
    // be found.
    folder.add({"ucsi-source-psy-USBC000:9999", {{"type", "USB"}, {"online", "1"}}});
    brenvik::SysfsPowerStatusReader reader(folder.class_folder());
    EXPECT_EQ(reader.read_power_status(), (BatteryReading{42, true}));
}

}  // namespace
}  // namespace brenvik_test
