#pragma once

#include <set>
#include <vector>

#include "hotkeys/system_hotkeys.h"

// A system hot-key layer that records what it is asked and refuses the combinations listed in
// `refused`.
class RecordingHotkeys : public hotkeys::SystemHotkeys {
public:
    struct Registration {
        wxWindow* window;
        int id;
        int modifiers;
        int key_code;

        bool operator==(const Registration&) const = default;
    };
    struct Release {
        wxWindow* window;
        int id;

        bool operator==(const Release&) const = default;
    };

    bool register_hotkey(wxWindow& window, int id, int modifiers, int key_code) override {
        registrations.push_back({&window, id, modifiers, key_code});
        return !refused.contains({modifiers, key_code});
    }

    void unregister_hotkey(wxWindow& window, int id) override { releases.push_back({&window, id}); }

    std::set<std::pair<int, int>> refused;  // (modifiers, key code)
    std::vector<Registration> registrations;
    std::vector<Release> releases;
};
