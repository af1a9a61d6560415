#include "brenvik/start_up.h"

#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "brenvik/battery_monitor.h"
#include "brenvik/line_settings_store.h"
#include "brenvik/main_window.h"
#include "brenvik/power_status.h"
#include "brenvik/service_adapters.h"
#include "common/error.h"
#include "common/wx_log.h"
#include "play_sound/play_sound.h"
#include "settings_files/line_settings.h"
#include "speech_output/outputs/auto.h"

namespace brenvik {
namespace {

using settings_files::LineSettings;
using speech_output::outputs::Auto;

constexpr auto no_battery_wait = std::chrono::milliseconds(3500);

// The toolkit's default application; the program does its work outside OnInit.
class BrenvikApp : public wxApp {};

// Links are followed: a link to nothing counts as nothing there, so the defaults are written
// through it. A folder counts: the store then fails to read it, and start-up reports that.
bool anything_named(const std::string& name) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(name, error);
    return status.type() != std::filesystem::file_type::not_found &&
           status.type() != std::filesystem::file_type::none;
}

// The defaults go only into a file that did not exist, one save each, in the order given.
LineSettings* open_settings_file(const std::string& name,
                                 std::initializer_list<std::pair<const char*, const char*>> defaults) {
    const bool existed = anything_named(name);
    auto* store = new LineSettings(name);
    if (!existed) {
        for (const auto& [key, value] : defaults) {
            store->setsave(key, settings_files::Value(value));
        }
    }
    return store;
}

void report_start_up_failure(const std::string& text) {
    std::string line = text;
    for (char& character : line) {
        if (character == '\n' || character == '\r') {
            character = ' ';
        }
    }
    std::fprintf(stderr, "Brenvik could not start: %s\n", line.c_str());
    std::fflush(stderr);
}

// Everything after the toolkit's start, in this order. The program-wide objects are made once and deliberately
// never released: they live until the process ends, and nothing runs after the loop.
int run_program(wxApp& app) {
    auto* out = new Auto();
    LineSettings* set_file = open_settings_file("opts.ini", {{charge_monitor_key, "off"}});
    auto* key_file = open_settings_file(
        "keys.ini", {{"toggle_charge_monitor", "shift+win+c"}, {"quit", "shift+win+q"}});

    PowerStatusReader* power_status = make_system_power_status_reader().release();
    auto* speech = new SpeechOutputAdapter<Auto>(*out);
    if (!power_status->read_power_status()) {
        speech->output(no_battery_sentence);
        std::this_thread::sleep_for(no_battery_wait);
        return 0;
    }

    auto* sounds = new SoundPlayerFunction(
        [](const std::string& sound, bool block) { play_sound::play_sound(sound, block); });
    auto* options = new LineSettingsStore(*set_file);
    auto* keys = new LineSettingsStore(*key_file);
    // Hidden, and never destroyed: quit only ends the loop.
    [[maybe_unused]] auto* program =
        new Brenvik(MainWindowServices{*power_status, *sounds, *speech, *options, *keys});

    app.MainLoop();
    return 0;
}

}  // namespace

int start_up(int argc, char** argv) {
    // Before anything of the toolkit can log: a log message must never open a dialog.
    common::send_wx_log_to_stderr();
    auto* app = new BrenvikApp;
    wxApp::SetInstance(app);
    if (!wxEntryStart(argc, argv)) {
        report_start_up_failure("the window toolkit could not start");
        return 1;
    }
    try {
        return run_program(*app);
    } catch (...) {
        report_start_up_failure(common::exception_text(std::current_exception()));
        return 1;
    }
}

}  // namespace brenvik
