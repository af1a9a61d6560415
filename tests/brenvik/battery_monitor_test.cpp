/*
 * Drives BatteryMonitor by hand, one check at a time, against recording doubles for power, sound,
 * speech, options and window. The doubles write to one shared journal, so a test can assert the
 * order of effects across services as well as the effects themselves. A tick sets the current
 * reading, runs one of the two checks and returns what was logged. The charger check and the
 * battery check each remember their own last value, and most tests turn on when that memory is
 * updated: after a tick succeeds, not when it fails or is skipped.
 */
#include "brenvik/battery_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "brenvik/recording_services.h"
#include "support/captured_stream.h"

namespace brenvik_test {
namespace {

using brenvik::BatteryReading;
using brenvik::PowerStatus;
using testing::ElementsAre;
using testing::IsEmpty;

// An empty status means there is no battery at all, unlike a reading of 255, which is a battery
// whose charge is unknown.
constexpr PowerStatus no_battery = std::nullopt;

PowerStatus on_mains(int percent) {
    return BatteryReading{percent, true};
}
PowerStatus on_battery(int percent) {
    return BatteryReading{percent, false};
}

// Shared by the plain quit and the quit caused by a missing battery. The sound comes first and is
// waited for, since ending the loop earlier could cut it short.
const std::vector<std::string> quit_steps = {"play exit.wav to its end", "stop monitor_timer", "stop charger_timer",
                                             "exit main loop"};

// RecordingServices is a base rather than a member so that the journal and the doubles exist
// before window and monitor are built from them.
class BatteryMonitorTest : public testing::Test, protected RecordingServices {
protected:
    // Runs after monitor is constructed, which works because the option is looked up at each
    // check, not once at construction. Without it the toggle tests would find no "on" to switch.
    BatteryMonitorTest() { options.values["charge_monitor"] = "on"; }

    // The journal of one tick of a check at the given reading, cleared before it.
    Journal charger_tick(PowerStatus reading) {
        // Clearing first keeps entries of earlier ticks and toggles out of the result.
        journal.clear();
        power.now = reading;
        monitor.check_charger_status();
        return journal;
    }
    // When the check throws, nothing is returned, but the journal member still holds what was
    // logged up to then; the failure tests read it there.
    Journal battery_tick(PowerStatus reading) {
        journal.clear();
        power.now = reading;
        monitor.check_battery_status();
        return journal;
    }

    // Declared before monitor because members are built in this order and monitor's initializer
    // uses it.
    RecordingWindow window{journal};
    brenvik::BatteryMonitor monitor{{power, sounds, speech, options, window}};
};

// Readings one per tick, and what each tick does.
struct TickCase {
    // Also becomes the suffix of the generated test name, so it must be unique within its suite
    // and hold only letters and digits.
    const char* name;
    std::vector<PowerStatus> readings;
    // One entry per reading, with an empty journal for a silent tick.
    std::vector<Journal> journals;
};

// gtest finds this by argument-dependent lookup and then shows a failing parameter by its name
// instead of dumping its contents.
void PrintTo(const TickCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

// gtest builds a new fixture for each parameter, so every sequence starts with nothing remembered.
class ChargerCheck : public BatteryMonitorTest, public testing::WithParamInterface<TickCase> {};

TEST_P(ChargerCheck, PlaysACueOnEveryChangeOfTheMainsStateAndNeverSpeaksOfIt) {
    std::vector<Journal> journals;
    for (const PowerStatus& reading : GetParam().readings) {
        journals.push_back(charger_tick(reading));
    }
    // The whole sequence is compared at once, so a cue on the wrong tick shows up next to its
    // neighbours.
    EXPECT_EQ(journals, GetParam().journals);
}

// The first tick counts as a change because nothing is remembered yet. In PlugThenPull the
// remembered state goes from empty to false, true, true, false, so ticks one, two and four play a
// cue and the third is silent.
INSTANTIATE_TEST_SUITE_P(
    Readings, ChargerCheck,
    testing::Values(
        TickCase{"FirstTickOnMains", {on_mains(40)}, {{"play plugin.wav"}}},
        TickCase{"FirstTickOnBattery", {on_battery(40)}, {{"play plugout.wav"}}},
        // Plugged and pulled back between two ticks: both see the state they saw before.
        TickCase{"PlugAndPullWithinOneSecond", {on_battery(40), on_battery(40)}, {{"play plugout.wav"}, {}}},
        TickCase{"PlugThenPull",
                 {on_battery(40), on_mains(40), on_mains(41), on_battery(41)},
                 {{"play plugout.wav"}, {"play plugin.wav"}, {}, {"play plugout.wav"}}},
        TickCase{"LevelChangesAloneAreNotTheChargersBusiness",
                 {on_mains(49), on_mains(50), on_mains(75)},
                 {{"play plugin.wav"}, {}, {}}}),
    [](const testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

class BatteryCheck : public BatteryMonitorTest, public testing::WithParamInterface<TickCase> {};

TEST_P(BatteryCheck, AnnouncesAMarkWhenANewReadingLandsExactlyOnIt) {
    std::vector<Journal> journals;
    for (const PowerStatus& reading : GetParam().readings) {
        journals.push_back(battery_tick(reading));
    }
    EXPECT_EQ(journals, GetParam().journals);
    // Each level read is remembered, on a mark or off it. The arrow needs a value, so a sequence
    // here must not end with no_battery.
    EXPECT_EQ(monitor.last_battery_level(), GetParam().readings.back()->charge_percent);
}

// Cue first, then sentence: the order in which a failure of either one matters below.
const Journal half = {"play halfcharge.wav", "say Battery half charged."};

// A tick speaks when the level differs from the remembered one and equals 25, 50, 75 or 100. Going
// from 24 to 26 skips 25 and stays silent; 50, 49, 50 announces half twice, as 49 replaced the
// remembered 50. Zero is no mark, so the last discharging tick is empty. The mains state plays no
// part: 50 on mains, then 50 on battery, is one level held.
INSTANTIATE_TEST_SUITE_P(
    Readings, BatteryCheck,
    testing::Values(
        TickCase{"FirstTickOnAMark", {on_battery(50)}, {half}},
        TickCase{"FirstTickOffTheMarks", {on_battery(51)}, {{}}},
        TickCase{"MarkPassedOver", {on_battery(24), on_battery(26)}, {{}, {}}},
        TickCase{"MarkLeftAndReached", {on_battery(50), on_battery(49), on_battery(50)}, {half, {}, half}},
        TickCase{"MarkHeld", {on_battery(50), on_battery(50), on_battery(50)}, {half, {}, {}}},
        TickCase{"MainsMakesNoDifference", {on_mains(50), on_battery(50)}, {half, {}}},
        TickCase{"EveryMarkWhileCharging",
                 {on_mains(25), on_mains(75), on_mains(100)},
                 {{"play quartercharge.wav", "say Battery a quarter charged."},
                  {"play nearfullcharge.wav", "say Battery 3 quarters charged."},
                  {"play fullcharge.wav", "say Battery fully charged!"}}},
        TickCase{"EveryMarkWhileDischarging",
                 {on_battery(100), on_battery(75), on_battery(50), on_battery(25), on_battery(0)},
                 {{"play fullcharge.wav", "say Battery fully charged!"},
                  {"play nearfullcharge.wav", "say Battery 3 quarters charged."},
                  half,
                  {"play quartercharge.wav", "say Battery a quarter charged."},
                  {}}},
        // 255: the system cannot tell. No mark, but remembered like any level.
        TickCase{"UnknownPercentBetweenMarks", {on_battery(50), on_battery(255), on_battery(50)}, {half, {}, half}},
        TickCase{"UnknownPercentHeld", {on_battery(255), on_battery(255)}, {{}, {}}}),
    [](const testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

// The journal is not cleared between the two checks, so it shows both effects in calling order.
// One reading feeds both, yet each stores only its own part of it.
TEST_F(BatteryMonitorTest, StartAtFullOnMainsPlaysTheChargerCueThenAnnouncesFull) {
    power.now = on_mains(100);
    monitor.check_charger_status();
    monitor.check_battery_status();
    EXPECT_THAT(journal, ElementsAre("play plugin.wav", "play fullcharge.wav", "say Battery fully charged!"));
    EXPECT_EQ(monitor.last_charger_status(), true);
    EXPECT_EQ(monitor.last_battery_level(), 100);
}

TEST_F(BatteryMonitorTest, NothingIsRememberedBeforeTheFirstCheck) {
    EXPECT_EQ(monitor.last_battery_level(), std::nullopt);
    EXPECT_EQ(monitor.last_charger_status(), std::nullopt);
}

// The stored text is compared exactly: other case, surrounding blanks, an empty text or a missing
// key all leave the check running.
TEST_F(BatteryMonitorTest, OnlyExactlyOffSilencesTheChargeLevelCheck) {
    struct Case {
        // Empty stands for a key that is absent, as distinct from a key stored with an empty text.
        std::optional<std::string> stored;
        bool check_runs;
    };
    const Case cases[] = {{"off", false}, {"on", true},   {std::nullopt, true}, {"", true},
                          {"Off", true},  {"off ", true}, {" off", true},       {"0", true}};
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.stored.value_or("(missing)"));
        // A new reader and monitor per case: with shared ones, the second running case would find
        // 50 already remembered and say nothing, and the count of reads would carry over.
        SettablePowerStatus fresh_power;
        brenvik::BatteryMonitor fresh{{fresh_power, sounds, speech, options, window}};
        // Removes the value of the previous case, or the missing-key case would still find one.
        options.values.clear();
        if (test_case.stored) {
            options.values["charge_monitor"] = *test_case.stored;
        }
        fresh_power.now = on_battery(50);
        journal.clear();
        fresh.check_battery_status();
        if (test_case.check_runs) {
            EXPECT_EQ(journal, half);
            EXPECT_EQ(fresh.last_battery_level(), 50);
        } else {
            EXPECT_THAT(journal, IsEmpty());
            EXPECT_EQ(fresh_power.reads, 0) << "the power status is not read while the monitor is off";
            EXPECT_EQ(fresh.last_battery_level(), std::nullopt);
        }
    }
}

// A skipped tick must not update the memory. The level 50 seen while off leaves 40 remembered, so
// 50 is still new once the monitor is on again.
TEST_F(BatteryMonitorTest, WhileOffTheRememberedLevelStaysFrozen) {
    // Off at 40, on again at 50: the half mark is announced.
    battery_tick(on_battery(40));
    // The entries the toggle itself logs do not disturb the assertions, since battery_tick clears
    // the journal before checking.
    monitor.togglemon();
    EXPECT_THAT(battery_tick(on_battery(50)), IsEmpty());
    monitor.togglemon();
    EXPECT_EQ(battery_tick(on_battery(50)), half);

    // Off at 50, still 50 when on again: nothing.
    monitor.togglemon();
    // Here 50 was already remembered before switching off, so the same level afterwards is no
    // change.
    battery_tick(on_battery(50));
    monitor.togglemon();
    EXPECT_THAT(battery_tick(on_battery(50)), IsEmpty());
}

// Starts from the "on" set by the fixture, so two toggles cover both directions and end where they
// began.
TEST_F(BatteryMonitorTest, ToggleSavesTheNewStateBeforeSpeakingIt) {
    monitor.togglemon();
    monitor.togglemon();
    EXPECT_THAT(journal, ElementsAre("save charge_monitor=off", "say Charge monitor disabled.",
                                     "save charge_monitor=on", "say Charge monitor enabled."));
    EXPECT_EQ(options.get("charge_monitor"), "on");
}

// Just the exact texts "on" and "off" are switched. Anything else is neither rewritten to a
// default nor spoken of.
TEST_F(BatteryMonitorTest, ToggleLeavesAnyOtherStoredValueAlone) {
    for (const std::optional<std::string>& stored :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("ON"),
          std::optional<std::string>("on "), std::optional<std::string>("yes")}) {
        SCOPED_TRACE(stored.value_or("(missing)"));
        options.values.clear();
        if (stored) {
            options.values["charge_monitor"] = *stored;
        }
        // Comparing the whole map also catches a toggle that would create the missing key.
        const auto before = options.values;
        journal.clear();
        monitor.togglemon();
        EXPECT_THAT(journal, IsEmpty());
        EXPECT_EQ(options.values, before);
    }
}

// The value changes in memory first, then saving throws, and the exception skips the sentence.
// Memory and file may therefore disagree until a later save succeeds.
TEST_F(BatteryMonitorTest, AFailedToggleSaveKeepsTheNewValueAndSaysNothing) {
    options.saving_fails = true;
    EXPECT_THROW(monitor.togglemon(), InjectedFailure);
    EXPECT_THAT(journal, ElementsAre("failed to save charge_monitor=off"));
    // The check follows the value held in memory.
    EXPECT_THAT(battery_tick(on_battery(50)), IsEmpty());
    // The option is tested before the power status is read, so a disabled check costs no read.
    EXPECT_EQ(power.reads, 0);
}

TEST_F(BatteryMonitorTest, QuitPlaysTheExitSoundToItsEndThenStopsBothTimersAndTheLoop) {
    monitor.quit();
    EXPECT_EQ(journal, quit_steps);
}

// The failure is caught inside quit and reported; letting it escape would leave the timers running
// and the loop alive.
TEST_F(BatteryMonitorTest, QuitGoesOnWhenTheExitSoundFailsAndReportsItOnStderr) {
    sounds.failing = {"exit.wav"};
    test_support::CapturedStream captured_stderr(test_support::StandardStream::error);
    EXPECT_NO_THROW(monitor.quit());
    const std::string reported = captured_stderr.text();
    EXPECT_THAT(journal, ElementsAre("failed exit.wav", "stop monitor_timer", "stop charger_timer", "exit main loop"));
    EXPECT_EQ(reported, "Error in quit: Cannot play exit.wav\n");
}

// With no battery the battery check returns quietly and keeps 60, while the charger check
// announces the loss and then goes through every quit step. Having a single check end the program
// keeps the announcement from being made twice.
TEST_F(BatteryMonitorTest, ABatteryThatDisappearsEndsTheProgramFromTheChargerCheckOnly) {
    charger_tick(on_mains(60));
    battery_tick(on_mains(60));

    EXPECT_THAT(battery_tick(no_battery), IsEmpty());
    EXPECT_EQ(monitor.last_battery_level(), 60);

    Journal expected = {"say No system battery detected. Exiting program."};
    expected.insert(expected.end(), quit_steps.begin(), quit_steps.end());
    EXPECT_EQ(charger_tick(no_battery), expected);
    EXPECT_EQ(monitor.last_charger_status(), true) << "nothing is remembered without a battery";
}

// Combines the two paths above: the failed exit sound must not keep the program alive once the
// battery is gone.
TEST_F(BatteryMonitorTest, WithTheBatteryGoneAndNoExitSoundTheLoopStillEnds) {
    sounds.failing = {"exit.wav"};
    test_support::CapturedStream captured_stderr(test_support::StandardStream::error);
    charger_tick(no_battery);
    captured_stderr.text();
    EXPECT_THAT(journal, ElementsAre("say No system battery detected. Exiting program.", "failed exit.wav",
                                     "stop monitor_timer", "stop charger_timer", "exit main loop"));
}

// The state is stored after the cue has played. A throw leaves it empty, so the next tick on mains
// still counts as a change.
TEST_F(BatteryMonitorTest, AFailedChargerCueIsTriedAgainNextTick) {
    sounds.failing = {"plugin.wav"};
    EXPECT_THROW(charger_tick(on_mains(60)), InjectedFailure);
    EXPECT_EQ(monitor.last_charger_status(), std::nullopt);
    EXPECT_THROW(charger_tick(on_mains(60)), InjectedFailure);

    sounds.failing.clear();
    EXPECT_THAT(charger_tick(on_mains(60)), ElementsAre("play plugin.wav"));
    EXPECT_EQ(monitor.last_charger_status(), true);
}

// The level follows the same rule: cue, then sentence, then memory. A failing cue stops the other
// two.
TEST_F(BatteryMonitorTest, AFailedMarkCueDropsTheSentenceAndIsTriedAgainNextTick) {
    sounds.failing = {"halfcharge.wav"};
    EXPECT_THROW(battery_tick(on_battery(50)), InjectedFailure);
    EXPECT_THAT(journal, ElementsAre("failed halfcharge.wav"));
    EXPECT_EQ(monitor.last_battery_level(), std::nullopt);

    sounds.failing.clear();
    EXPECT_EQ(battery_tick(on_battery(50)), half);
    EXPECT_EQ(monitor.last_battery_level(), 50);
}

// The cue had played, but the level was not yet remembered, so the next tick repeats cue and
// sentence together.
TEST_F(BatteryMonitorTest, AFailedSentenceRepeatsTheWholeMarkNextTick) {
    speech.failing = true;
    EXPECT_THROW(battery_tick(on_battery(50)), InjectedFailure);
    speech.failing = false;
    EXPECT_EQ(battery_tick(on_battery(50)), half);
}

// Nothing queues a missed announcement. The retry comes from 50 still differing from the memory; a
// reading of 49 is off the marks, is remembered, and ends it.
TEST_F(BatteryMonitorTest, AFailedCueIsForgottenWhenTheLevelMovesOffTheMark) {
    sounds.failing = {"halfcharge.wav"};
    EXPECT_THROW(battery_tick(on_battery(50)), InjectedFailure);
    EXPECT_THAT(battery_tick(on_battery(49)), IsEmpty());
    EXPECT_EQ(monitor.last_battery_level(), 49);
}

// The exception of the reader passes through both checks unchanged, before a sound is played or a
// value stored.
TEST_F(BatteryMonitorTest, AnUnreadablePowerStatusLeavesTheCheckWithNothingRemembered) {
    class FailingPowerStatus : public brenvik::PowerStatusReader {
    public:
        PowerStatus read_power_status() override { throw brenvik::PowerStatusError("Cannot read"); }
    } failing_power;
    brenvik::BatteryMonitor failing{{failing_power, sounds, speech, options, window}};
    EXPECT_THROW(failing.check_charger_status(), brenvik::PowerStatusError);
    EXPECT_THROW(failing.check_battery_status(), brenvik::PowerStatusError);
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_EQ(failing.last_charger_status(), std::nullopt);
    EXPECT_EQ(failing.last_battery_level(), std::nullopt);
}

}  // namespace
}  // namespace brenvik_test
