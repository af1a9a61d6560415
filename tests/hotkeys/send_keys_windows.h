#pragma once

#include <windows.h>

#include <vector>

// For tests: real key presses through the system's keyboard path (where the hot-key check and
// the focus window's key-downs come from), as SendInput makes them.
namespace hotkeys_test {

// Presses the keys in order and releases them in reverse.
inline void send_keys(const std::vector<WORD>& down_in_order) {
    std::vector<INPUT> inputs;
    for (const WORD key : down_in_order) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        inputs.push_back(input);
    }
    for (auto key = down_in_order.rbegin(); key != down_in_order.rend(); ++key) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = *key;
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace hotkeys_test
