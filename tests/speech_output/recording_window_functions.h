#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/utf.h"
#include "speech_output/window_functions.h"

// For tests: window functions that know a few top-level windows by class and title and record
// every lookup as one line, such as "FindWindow(JFWUI2, JAWS)".
namespace speech_output_test {

class RecordingWindowFunctions : public speech_output::WindowFunctions {
public:
    // Handles of the windows that exist, by (class, title).
    std::map<std::pair<std::u16string, std::u16string>, std::uintptr_t> windows;
    bool failing = false;  // every lookup throws common::OSError
    std::vector<std::string> calls;

    std::uintptr_t find_window(const std::u16string& class_name, const std::u16string& title) override {
        calls.push_back("FindWindow(" + common::utf16_to_utf8(class_name) + ", " + common::utf16_to_utf8(title) + ")");
        if (failing) {
            throw common::OSError("[WinError 5] Access is denied.");
        }
        const auto window = windows.find({class_name, title});
        return window == windows.end() ? 0 : window->second;
    }
};

}  // namespace speech_output_test
